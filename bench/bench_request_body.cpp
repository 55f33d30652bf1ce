// Request body: the version-graph request for n ids, of which a tenth repeat an earlier id
// and a tenth are already in the table.
//
// Module: PopulateModelVersionInfo answered in process with `{"graphs":[]}`, so nothing is
// added and every run sees the same table. The body is private to the module, so what is
// timed is the whole call: the presence test and the repeat test of every id, the body,
// the request record, the web manager, and the short answer handed back and parsed.
// ModuleReplay: the same call answered by replay, which adds reading the simulator file
// (it holds the expected body, about 45 bytes per id) and comparing it with the body sent.
// Limit: the pieces of the same body joined with memcpy into a buffer allocated once.
// Floor: only the presence test that every id needs, FindRowsByValue on the key of a
// platform table holding the same known rows, with no body at all.
// HashProbe: one probe per id in a bare hash set of the known ids, no body: what the presence
// test that no body can skip costs at the least.
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "BenchSupport.h"
#include "GeneratedGraphs.h"
#include "InProcessExchange.h"
#include "ModuleHarness.h"
#include "VersionTable.h"

namespace {

using qorbench::PerSize;

const std::vector<std::size_t> kSizes = {1000, 10000, 100000};

struct BodyInput {
  // Versions stored before the runs; their ids are a tenth of the request.
  qorbench::GenGraphs known;
  std::vector<std::string> request;
  // The ids that go into the body, in the order of the request.
  std::vector<std::string> fresh;
};

BodyInput MakeInput(std::size_t n) {
  BodyInput input{qorbench::MakeGraphs(n / 10, 2000 + n), {}, {}};
  qorbench::Random random(3000 + n);
  const std::size_t freshCount = n - 2 * (n / 10);
  for (std::size_t i = 0; i < freshCount; ++i) input.fresh.push_back(random.HexId());
  input.request = input.fresh;
  for (std::size_t i = 0; i < n / 10; ++i) input.request.push_back(input.fresh[random.Below(freshCount)]);
  for (const std::string& id : qorbench::AllVersionIds(input.known)) input.request.push_back(id);
  // Shuffle, then list the fresh ids in the order of their first appearance.
  for (std::size_t i = input.request.size(); i > 1; --i)
    std::swap(input.request[i - 1], input.request[random.Below(i)]);
  std::unordered_set<std::string> pending(input.fresh.begin(), input.fresh.end());
  input.fresh.clear();
  for (const std::string& id : input.request) {
    if (pending.erase(id) != 0) input.fresh.push_back(id);
  }
  return input;
}

const BodyInput& Input(std::size_t n) { return PerSize<BodyInput>(n, MakeInput); }

void Describe(benchmark::State& state, std::size_t n) {
  state.counters["ids"] = static_cast<double>(n);
  state.counters["ns_per_id"] = benchmark::Counter(static_cast<double>(state.iterations() * n),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <class Session>
void Module(benchmark::State& state, std::size_t n) {
  const BodyInput& input = Input(n);
  Session session;
  auto service = qorbench::NewVersionService();
  const std::vector<std::string> knownIds = qorbench::AllVersionIds(input.known);
  session.Answer(qorbench::RequestBody(knownIds), qorbench::AnswerJson(input.known));
  if (!service || FAILED(service->PopulateModelVersionInfo(qorbench::ToArray(knownIds))) ||
      !session.SentAsExpected()) {
    return state.SkipWithError("cannot store the known ids");
  }
  // Every run fails unless the module sends exactly the expected body.
  session.Answer(qorbench::RequestBody(input.fresh), R"({"graphs":[]})");
  const QOROmxArray<QORUnicodeString> ids = qorbench::ToArray(input.request);
  if (!qorbench::TimePopulates(state, session, ids, [&service] { return service; })) return;
  Describe(state, n);
}

void Concatenation(benchmark::State& state, std::size_t n) {
  const BodyInput& input = Input(n);
  constexpr std::string_view kOpen = "{ \"graphRequests\":[";
  constexpr std::string_view kItemStart = "{\"id\": \"";
  constexpr std::string_view kItemEnd = "\"},";
  constexpr std::string_view kClose = "] }";
  std::size_t size = kOpen.size() + kClose.size();
  for (const std::string& id : input.fresh) size += kItemStart.size() + id.size() + kItemEnd.size();
  for (auto _ : state) {
    const auto body = std::make_unique_for_overwrite<char[]>(size);
    char* out = body.get();
    const auto put = [&out](std::string_view piece) {
      std::memcpy(out, piece.data(), piece.size());
      out += piece.size();
    };
    put(kOpen);
    for (const std::string& id : input.fresh) {
      put(kItemStart);
      put(id);
      put(kItemEnd);
    }
    // The last item's comma gives way to the closing text.
    if (!input.fresh.empty()) --out;
    put(kClose);
    benchmark::DoNotOptimize(body.get());
    benchmark::ClobberMemory();
  }
  Describe(state, n);
}

struct PresenceInput {
  QOROmxSR<QORIOmxFlatTable> table;
  std::vector<QOROmxAny> lookups;
};

PresenceInput MakePresenceInput(std::size_t n) {
  const BodyInput& input = Input(n);
  PresenceInput presence{qorbench::NewVersionTable(), {}};
  if (!presence.table || !qorbench::AddVersionRows(*presence.table, input.known)) presence.table.Reset();
  for (const std::string& id : input.request) presence.lookups.emplace_back(id.c_str());
  return presence;
}

void PresenceTests(benchmark::State& state, std::size_t n) {
  const PresenceInput& presence = PerSize<PresenceInput>(n, MakePresenceInput);
  if (!presence.table) return state.SkipWithError("cannot fill the table");
  const QOROmxKeyString id("id");
  for (auto _ : state) {
    std::size_t known = 0;
    for (const QOROmxAny& lookup : presence.lookups) {
      QORIOmxFlatTable::RowIterator rows = presence.table->FindRowsByValue(id, lookup);
      known += rows.nextItem() != nullptr ? 1 : 0;
    }
    if (known != n / 10) return state.SkipWithError("wrong rows");
  }
  Describe(state, n);
}

// A bare open-addressing set of distinct, non-empty strings: linear probing in a power-of-two table at
// most half full, measured faster here than std::unordered_set<std::string_view>. A slot keeps
// the hash of its text, so a probe that meets another text mostly stops at the hash.
class OpenIdSet {
 public:
  explicit OpenIdSet(const std::vector<std::string>& ids) {
    std::size_t slots = 16;
    while (slots < 2 * ids.size()) slots *= 2;
    m_slots.resize(slots);
    m_mask = slots - 1;
    // The texts side by side in one buffer, which the slots view.
    for (const std::string& id : ids) m_texts += id;
    std::size_t offset = 0;
    for (const std::string& id : ids) {
      const std::string_view text(m_texts.data() + offset, id.size());
      offset += id.size();
      const std::size_t hash = Hash(text);
      std::size_t at = hash & m_mask;
      while (!m_slots[at].text.empty()) at = (at + 1) & m_mask;
      m_slots[at] = {hash, text};
    }
  }

  bool contains(std::string_view id) const {
    const std::size_t hash = Hash(id);
    for (std::size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
      const Slot& slot = m_slots[at];
      if (slot.text.empty()) return false;
      if (slot.hash == hash && slot.text == id) return true;
    }
  }

 private:
  struct Slot {
    std::size_t hash = 0;
    std::string_view text;
  };
  static std::size_t Hash(std::string_view id) { return std::hash<std::string_view>()(id); }

  std::string m_texts;
  std::vector<Slot> m_slots;
  std::size_t m_mask = 0;
};

// The ids as the module gets them, probed in the order of the request.
void HashProbe(benchmark::State& state, std::size_t n) {
  const BodyInput& input = Input(n);
  const QOROmxArray<QORUnicodeString> request = qorbench::ToArray(input.request);
  const OpenIdSet known(qorbench::AllVersionIds(input.known));
  for (auto _ : state) {
    std::size_t found = 0;
    for (int i = 1; i <= request.Size(); ++i) found += known.contains(request.GetR(i).View()) ? 1 : 0;
    if (found != n / 10) return state.SkipWithError("wrong ids");
  }
  Describe(state, n);
}

}  // namespace

int main(int argc, char** argv) {
  if (!qorbench::InProcessExchange::Register()) return 1;
  qorbench::RegisterSizes("RequestBody", "Module", kSizes, Module<qorbench::InProcessSession>,
                          benchmark::kMicrosecond);
  qorbench::RegisterSizes("RequestBody", "ModuleReplay", kSizes, Module<qorbench::ReplaySession>,
                          benchmark::kMicrosecond);
  qorbench::RegisterSizes("RequestBody", "Concatenation", kSizes, Concatenation, benchmark::kMicrosecond);
  qorbench::RegisterSizes("RequestBody", "PresenceTests", kSizes, PresenceTests, benchmark::kMicrosecond);
  qorbench::RegisterSizes("RequestBody", "HashProbe", kSizes, HashProbe, benchmark::kMicrosecond);
  return qorbench::RunBenchmarks(argc, argv);
}

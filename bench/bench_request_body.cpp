// Request body: the version-graph request for n ids, of which a tenth repeat an earlier id
// and a tenth are already in the table.
//
// Module: PopulateModelVersionInfo answered in process with `{"graphs":[]}`, so nothing is
// added and every run sees the same table. The body is private to the module, so what is
// timed is the whole call: the presence test and the repeat test of every id, the body,
// the request record, the web manager, and the short answer handed back and parsed.
// ModuleReplay: the same call answered by replay, which adds reading the simulator file
// (it holds the expected body, about 45 bytes per id) and comparing it with the body sent.
// Limit (ProbedConcatenation): the same tests done the least costly way, one hash per id and
// one probe of a bare hash set of the known ids, then one of a set of the ids taken so far,
// and the body's pieces joined with memcpy into a buffer allocated once.
// Concatenation: only the joining of the same body's pieces, no tests.
// PresenceTests: only the presence test that every id needs, as the module makes it (the id's
// hash, then HasKey) in a platform table holding the same known rows, with no body at all.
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
#include "OpenIdSet.h"
#include "VersionTable.h"

namespace {

using qorbench::PerSize;

const std::vector<std::size_t> kSizes = {1000, 10000, 100000, 1000000};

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

// The body's pieces, joined into a buffer allocated once per run.
class BodyBuffer {
 public:
  static constexpr std::string_view kOpen = "{ \"graphRequests\":[";
  static constexpr std::string_view kItemStart = "{\"id\": \"";
  static constexpr std::string_view kItemEnd = "\"},";
  static constexpr std::string_view kClose = "] }";

  // Room for the ids of the request, or more.
  static std::size_t SizeFor(const std::vector<std::string>& ids) {
    std::size_t size = kOpen.size() + kClose.size();
    for (const std::string& id : ids) size += kItemStart.size() + id.size() + kItemEnd.size();
    return size;
  }

  explicit BodyBuffer(std::size_t size)
      : m_body(std::make_unique_for_overwrite<char[]>(size)), m_out(m_body.get()) {
    Put(kOpen);
  }
  void Item(std::string_view id) {
    Put(kItemStart);
    Put(id);
    Put(kItemEnd);
    m_items = true;
  }
  // The body, done: the last item's comma gives way to the closing text.
  const char* Close() {
    if (m_items) --m_out;
    Put(kClose);
    return m_body.get();
  }

 private:
  void Put(std::string_view piece) {
    std::memcpy(m_out, piece.data(), piece.size());
    m_out += piece.size();
  }
  std::unique_ptr<char[]> m_body;
  char* m_out;
  bool m_items = false;
};

void Concatenation(benchmark::State& state, std::size_t n) {
  const BodyInput& input = Input(n);
  const std::size_t size = BodyBuffer::SizeFor(input.fresh);
  for (auto _ : state) {
    BodyBuffer body(size);
    for (const std::string& id : input.fresh) body.Item(id);
    benchmark::DoNotOptimize(body.Close());
    benchmark::ClobberMemory();
  }
  Describe(state, n);
}

auto TextsOf(const std::vector<std::string>& ids) {
  return [&ids](uint32_t index) { return std::string_view(ids[index]); };
}
auto TextsOf(const QOROmxArray<QORUnicodeString>& ids) {
  return [&ids](uint32_t index) { return ids.GetR(static_cast<int>(index) + 1).View(); };
}

// The known ids in a bare hash set, as the request's probes find them.
template <class Ids>
auto KnownSet(const Ids& known) {
  qorbench::OpenIdSet set(known.size(), TextsOf(known));
  for (uint32_t i = 0; i < known.size(); ++i) (void)set.Insert(i, set.Hash(TextsOf(known)(i)));
  return set;
}

struct ProbeInput {
  QOROmxArray<QORUnicodeString> request;
  std::vector<std::string> knownIds;
};

ProbeInput MakeProbeInput(std::size_t n) {
  const BodyInput& input = Input(n);
  return {qorbench::ToArray(input.request), qorbench::AllVersionIds(input.known)};
}

// The limit: the presence and repeat tests of every id of the request as the module gets it,
// one hash each, and the body of the ids that pass.
void ProbedConcatenation(benchmark::State& state, std::size_t n) {
  const ProbeInput& probe = PerSize<ProbeInput>(n, MakeProbeInput);
  const auto known = KnownSet(probe.knownIds);
  const QOROmxArray<QORUnicodeString>& request = probe.request;
  const std::size_t size = BodyBuffer::SizeFor(Input(n).request);
  for (auto _ : state) {
    BodyBuffer body(size);
    qorbench::OpenIdSet taken(n, TextsOf(request));
    std::size_t items = 0;
    for (int i = 1; i <= request.Size(); ++i) {
      const std::string_view id = request.GetR(i).View();
      const uint32_t hash = known.Hash(id);
      if (known.Contains(id, hash) || !taken.Insert(static_cast<uint32_t>(i - 1), hash)) continue;
      body.Item(id);
      ++items;
    }
    benchmark::DoNotOptimize(body.Close());
    benchmark::ClobberMemory();
    if (items != Input(n).fresh.size()) return state.SkipWithError("wrong ids");
  }
  Describe(state, n);
}

struct PresenceInput {
  QOROmxSR<QORIOmxFlatTable> table;
  QOROmxArray<QORUnicodeString> request;
};

PresenceInput MakePresenceInput(std::size_t n) {
  const BodyInput& input = Input(n);
  PresenceInput presence{qorbench::NewVersionTable(), qorbench::ToArray(input.request)};
  if (!presence.table || !qorbench::AddVersionRows(*presence.table, input.known)) presence.table.Reset();
  return presence;
}

void PresenceTests(benchmark::State& state, std::size_t n) {
  const PresenceInput& presence = PerSize<PresenceInput>(n, MakePresenceInput);
  if (!presence.table) return state.SkipWithError("cannot fill the table");
  const QOROmxArray<QORUnicodeString>& request = presence.request;
  for (auto _ : state) {
    std::size_t known = 0;
    for (int i = 1; i <= request.Size(); ++i) {
      const std::string_view id = request.GetR(i).View();
      known += presence.table->HasKey(id, QORIOmxFlatTable::KeyHash(id)) ? 1 : 0;
    }
    if (known != n / 10) return state.SkipWithError("wrong rows");
  }
  Describe(state, n);
}

// The ids as the module gets them, probed in the order of the request.
void HashProbe(benchmark::State& state, std::size_t n) {
  const ProbeInput& probe = PerSize<ProbeInput>(n, MakeProbeInput);
  const auto known = KnownSet(probe.knownIds);
  const QOROmxArray<QORUnicodeString>& request = probe.request;
  for (auto _ : state) {
    std::size_t found = 0;
    for (int i = 1; i <= request.Size(); ++i) {
      const std::string_view id = request.GetR(i).View();
      found += known.Contains(id, known.Hash(id)) ? 1 : 0;
    }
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
  qorbench::RegisterSizes("RequestBody", "ProbedConcatenation", kSizes, ProbedConcatenation,
                          benchmark::kMicrosecond);
  qorbench::RegisterSizes("RequestBody", "Concatenation", kSizes, Concatenation, benchmark::kMicrosecond);
  qorbench::RegisterSizes("RequestBody", "PresenceTests", kSizes, PresenceTests, benchmark::kMicrosecond);
  qorbench::RegisterSizes("RequestBody", "HashProbe", kSizes, HashProbe, benchmark::kMicrosecond);
  return qorbench::RunBenchmarks(argc, argv);
}

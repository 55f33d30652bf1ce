// Load: one version-graph answer of n versions into a version table.
//
// The report runs each side in a process of its own, so that no side reuses a heap that
// another warmed.
// Module: PopulateModelVersionInfo for one id per graph, answered in process: the module's own
// work (request body, record, web manager, the answer handed back as from the wire, parse,
// rows), timed from the call to its return. Making and destroying the service are not timed.
// ModuleReplay: the same call answered by replay, which adds reading the simulator file.
// Limit: simdjson's DOM parse of the same answer bytes, with a parser kept between runs.
// Peer: nlohmann::json parse and standard containers, from the same bytes.
// Fresh parser: the same parse with a new parser each run, so that it writes into memory
// taken anew from the system, as a parse must that keeps no buffers between calls.
// Rows (proof): the same parse, then the least walk that finds the four cells of every
// version and keeps views of them, each id once (a bare hash set): what any loader does on top
// of the parse.
// First calls: the module's first populate in a fresh process (the module loaded and the
// service made before, untimed), against simdjson's first parse, a fresh parser, in another.
#include <simdjson.h>

#include <array>
#include <optional>
#include <string_view>

#include "BenchSupport.h"
#include "GeneratedGraphs.h"
#include "InProcessExchange.h"
#include "ModuleHarness.h"
#include "OpenIdSet.h"
#include "PeerVersionTable.h"

namespace {

using qorbench::PerSize;

const std::vector<std::size_t> kSizes = {1000, 10000, 100000};

struct LoadInput {
  std::string answer;
  std::vector<std::string> ids;
  std::string body;
  std::size_t graphs = 0;
};

LoadInput MakeInput(std::size_t versions) {
  const qorbench::GenGraphs graphs = qorbench::MakeGraphs(versions, 1000 + versions);
  LoadInput input{qorbench::AnswerJson(graphs), qorbench::LatestVersionIds(graphs), {}, graphs.graphs.size()};
  input.body = qorbench::RequestBody(input.ids);
  return input;
}

const LoadInput& Input(std::size_t versions) { return PerSize<LoadInput>(versions, MakeInput); }

void Describe(benchmark::State& state, const LoadInput& input, std::size_t versions) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.answer.size()));
  state.counters["versions"] = static_cast<double>(versions);
  state.counters["answer_bytes_per_version"] =
      static_cast<double>(input.answer.size()) / static_cast<double>(versions);
}

// Whether the service holds every graph: each has exactly one first version.
bool HoldsEveryGraph(QORIHvkModelVersionService& service, std::size_t graphs) {
  QOROmxArray<QORPLMID> first;
  return SUCCEEDED(service.GetAllFirstVersions(first)) && static_cast<std::size_t>(first.Size()) == graphs;
}

template <class Session>
void Module(benchmark::State& state, std::size_t versions) {
  const LoadInput& input = Input(versions);
  Session session;
  session.Answer(input.body, input.answer);
  const QOROmxArray<QORUnicodeString> ids = qorbench::ToArray(input.ids);
  // A fresh service each run, so that every version is new to the table; the module is
  // loaded with the first, before the timing.
  QOROmxSR<QORIHvkModelVersionService> last;
  const auto next = [&last] { return last = qorbench::NewVersionService(); };
  if (!qorbench::TimePopulates(state, session, ids, next)) return;
  if (!HoldsEveryGraph(*last, input.graphs)) return state.SkipWithError("populate gave other rows");
  Describe(state, input, versions);
}

// The limit: simdjson's parse of the same bytes, with a parser kept between runs or, with
// `freshParser`, a new one each run.
void Simdjson(benchmark::State& state, std::size_t versions, bool freshParser) {
  const LoadInput& input = Input(versions);
  const simdjson::padded_string padded(input.answer);
  simdjson::dom::parser kept;
  for (auto _ : state) {
    std::optional<simdjson::dom::parser> fresh;
    simdjson::dom::parser& parser = freshParser ? fresh.emplace() : kept;
    simdjson::dom::element root;
    if (parser.parse(padded).get(root) != simdjson::SUCCESS) return state.SkipWithError("not JSON");
    benchmark::DoNotOptimize(root);
  }
  Describe(state, input, versions);
}

void SimdjsonParse(benchmark::State& state, std::size_t versions) { Simdjson(state, versions, false); }
void SimdjsonFreshParser(benchmark::State& state, std::size_t versions) { Simdjson(state, versions, true); }

// GraphID, id, ancestorPLMID and semantic, as they lie in the document.
using RowViews = std::array<std::string_view, 4>;

// Appends the rows of every version of the answer `root` not taken already; false when it is
// not a version-graph answer.
template <class Set>
bool WalkRows(simdjson::dom::element root, std::vector<RowViews>& rows, Set& taken) {
  simdjson::dom::array graphs;
  if (root["graphs"].get_array().get(graphs) != simdjson::SUCCESS) return false;
  for (const simdjson::dom::element graph : graphs) {
    std::string_view vid;
    simdjson::dom::array listed;
    if (graph["item"]["vid"].get_string().get(vid) != simdjson::SUCCESS ||
        graph["versions"].get_array().get(listed) != simdjson::SUCCESS)
      return false;
    for (const simdjson::dom::element version : listed) {
      RowViews row{vid, {}, "NA", "NA"};
      if (version["id"].get_string().get(row[1]) != simdjson::SUCCESS) return false;
      simdjson::dom::element first;
      if (version["ancestors"].at(0).get(first) == simdjson::SUCCESS &&
          (first["id"].get_string().get(row[2]) != simdjson::SUCCESS ||
           first["semantic"].get_string().get(row[3]) != simdjson::SUCCESS))
        return false;
      rows.push_back(row);
      if (!taken.Insert(static_cast<uint32_t>(rows.size() - 1), taken.Hash(row[1]))) rows.pop_back();
    }
  }
  return true;
}

void SimdjsonRows(benchmark::State& state, std::size_t versions) {
  const LoadInput& input = Input(versions);
  const simdjson::padded_string padded(input.answer);
  simdjson::dom::parser parser;
  std::vector<RowViews> rows;
  rows.reserve(versions);
  for (auto _ : state) {
    rows.clear();
    qorbench::OpenIdSet taken(versions, [&rows](uint32_t i) { return rows[i][1]; });
    simdjson::dom::element root;
    if (parser.parse(padded).get(root) != simdjson::SUCCESS || !WalkRows(root, rows, taken))
      return state.SkipWithError("not a version-graph answer");
    if (rows.size() != versions) return state.SkipWithError("other rows");
  }
  Describe(state, input, versions);
}

void Peer(benchmark::State& state, std::size_t versions) {
  const LoadInput& input = Input(versions);
  for (auto _ : state) {
    state.PauseTiming();
    auto table = std::make_unique<qorpeer::PeerVersionTable>();
    state.ResumeTiming();
    const bool loaded = table->Load(input.answer);
    state.PauseTiming();
    const std::size_t rows = table->Size();
    table.reset();
    state.ResumeTiming();
    if (!loaded || rows != versions) return state.SkipWithError("the peer gave other rows");
  }
  Describe(state, input, versions);
}

}  // namespace

int main(int argc, char** argv) {
  if (!qorbench::InProcessExchange::Register()) return 1;
  qorbench::RegisterSizes("Load", "Module", kSizes, Module<qorbench::InProcessSession>);
  qorbench::RegisterSizes("Load", "ModuleReplay", kSizes, Module<qorbench::ReplaySession>);
  qorbench::RegisterSizes("Load", "SimdjsonParse", kSizes, SimdjsonParse);
  qorbench::RegisterSizes("Load", "Peer", kSizes, Peer);
  qorbench::RegisterSizes("Load", "SimdjsonFreshParser", kSizes, SimdjsonFreshParser);
  qorbench::RegisterSizes("Load", "SimdjsonRows", kSizes, SimdjsonRows);
  qorbench::RegisterFirstCalls("Load", "Module", kSizes, Module<qorbench::InProcessSession>);
  qorbench::RegisterFirstCalls("Load", "Simdjson", kSizes, SimdjsonFreshParser);
  return qorbench::RunBenchmarks(argc, argv);
}

// Load: one version-graph answer of n versions into a version table.
//
// Module: PopulateModelVersionInfo for one id per graph, answered in process: the module's own
// work (request body, record, web manager, the answer handed back as from the wire, parse,
// rows), timed from the call to its return. Making and destroying the service are not timed.
// ModuleReplay: the same call answered by replay, which adds reading the simulator file.
// Limit: simdjson's DOM parse of the same answer bytes, with a parser kept between runs.
// Peer: nlohmann::json parse and standard containers, from the same bytes.
// Fresh parser: the same parse with a new parser each run, so that it writes into memory
// taken anew from the system, as a parse must that keeps no buffers between calls.
#include <simdjson.h>

#include <optional>

#include "BenchSupport.h"
#include "GeneratedGraphs.h"
#include "InProcessExchange.h"
#include "ModuleHarness.h"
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
}

// One populate of a fresh service, so that every version is new to the table.
bool CheckedPopulate(const QOROmxArray<QORUnicodeString>& ids, std::size_t firstVersions) {
  auto service = qorbench::NewVersionService();
  if (!service || FAILED(service->PopulateModelVersionInfo(ids))) return false;
  QOROmxArray<QORPLMID> first;
  return SUCCEEDED(service->GetAllFirstVersions(first)) &&
         static_cast<std::size_t>(first.Size()) == firstVersions;
}

template <class Session>
void Module(benchmark::State& state, std::size_t versions) {
  const LoadInput& input = Input(versions);
  Session session;
  session.Answer(input.body, input.answer);
  const QOROmxArray<QORUnicodeString> ids = qorbench::ToArray(input.ids);
  // Every graph has exactly one first version.
  if (!CheckedPopulate(ids, input.graphs)) return state.SkipWithError("populate gave other rows");
  // A fresh service each run, so that every version is new to the table.
  if (!qorbench::TimePopulates(state, session, ids, qorbench::NewVersionService)) return;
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
  return qorbench::RunBenchmarks(argc, argv);
}

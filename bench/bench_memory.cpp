// Memory: what a table of n versions keeps, measured in a child process each.
//
// Module: the resident-set growth and the heap blocks still allocated after replayed
// populate calls of about 10,000 versions each, and one query of each kind so that the
// table holds its indexes on GraphID and ancestorPLMID as a queried table does.
// Table: a platform flat table of the module's description, filled with the same rows the
// way the module fills it; its own MemoryUsage() (the module keeps its table private).
// Peer: the same answers loaded into the peer's containers.
// Free heap pages go back to the system before each reading, on every side alike.
//
// PeakRss: the peak resident memory (ru_maxrss) of a whole process that populates one answer
// of n versions by replay, one id per graph, measured by the launcher: the module alone
// (`bench_child populate`), and hvkweb versions with the same ids from a file. For proof,
// simdjson's DOM parse alone of the same answer, read from a file, in a process of its own.
// HvkwebLive*: hvkweb against a server process, asking for every version: versions in its
// table (the module's own peak), as DOT (which reads the ancestor links from the kept
// answer) and record (which writes the kept answer to a file). ModuleLive: the module alone
// (`bench_child populate IDS PORT`) against the same server, asking for every version.
#include <fstream>
#include <memory>

#include "BenchSupport.h"
#include "ChildRun.h"
#include "GeneratedGraphs.h"
#include "HeapCounter.h"
#include "ModuleHarness.h"
#include "PeerVersionTable.h"
#include "ProcessMemory.h"
#include "ServedSites.h"
#include "ServerProcess.h"
#include "VersionTable.h"

namespace {

const std::vector<std::size_t> kSizes = {1000, 100000, 1000000};
const std::vector<std::size_t> kPeakSizes = {1000, 1000000};
constexpr std::size_t kVersionsPerAnswer = 10000;

// The answers of about kVersionsPerAnswer versions each that fill a table of all `graphs`.
template <class Load>
bool ForEachAnswer(const qorbench::GenGraphs& graphs, Load load) {
  for (std::size_t first = 0; first < graphs.graphs.size();) {
    qorbench::GenGraphs part;
    while (first < graphs.graphs.size() && part.versionCount < kVersionsPerAnswer) {
      part.graphs.push_back(graphs.graphs[first++]);
      part.versionCount += part.graphs.back().versions.size();
    }
    if (!load(part)) return false;
  }
  return true;
}

// Resident bytes and live heap blocks from one moment to a later one.
class Growth {
 public:
  Growth() { Mark(m_rss, m_blocks); }
  // Resident bytes per row, then, where the build counts them, heap blocks per row and heap
  // blocks.
  std::vector<double> Since(std::size_t rows) const {
    std::size_t rss = 0;
    long blocks = 0;
    Mark(rss, blocks);
    const auto n = static_cast<double>(rows);
    const double grownBlocks = static_cast<double>(blocks - m_blocks);
    std::vector<double> numbers = {(static_cast<double>(rss) - static_cast<double>(m_rss)) / n};
    if (qorbench::HeapBlocksCounted()) numbers.insert(numbers.end(), {grownBlocks / n, grownBlocks});
    return numbers;
  }

 private:
  static void Mark(std::size_t& rss, long& blocks) {
    qorbench::ReleaseFreeHeap();
    rss = qorbench::ResidentBytes();
    blocks = qorbench::LiveHeapBlocks();
  }
  std::size_t m_rss = 0;
  long m_blocks = 0;
};

std::vector<double> ModuleGrowth(std::size_t versions) {
  const qorbench::GenGraphs graphs = qorbench::MakeGraphs(versions, 5000 + versions);
  auto service = qorbench::NewVersionService();
  if (!service) return {};
  const qorbench::ReplaySession replay;
  const Growth growth;
  const bool filled = ForEachAnswer(graphs, [&](const qorbench::GenGraphs& part) {
    const std::vector<std::string> ids = qorbench::LatestVersionIds(part);
    replay.Answer(qorbench::RequestBody(ids), qorbench::AnswerJson(part));
    return SUCCEEDED(service->PopulateModelVersionInfo(qorbench::ToArray(ids)));
  });
  if (!filled) return {};
  {
    QOROmxArray<QORPLMID> all;
    QOROmxArray<QORPLMID> first;
    if (FAILED(service->GetAllVersions(QORUnicodeString(graphs.graphs[0].versions[0].id), all)) ||
        FAILED(service->GetAllFirstVersions(first)))
      return {};
  }
  return growth.Since(versions);
}

std::vector<double> PeerGrowth(std::size_t versions) {
  const qorbench::GenGraphs graphs = qorbench::MakeGraphs(versions, 5000 + versions);
  const Growth growth;
  qorpeer::PeerVersionTable peer;
  if (!ForEachAnswer(
          graphs, [&](const qorbench::GenGraphs& part) { return peer.Load(qorbench::AnswerJson(part)); })) {
    return {};
  }
  if (peer.Size() != versions) return {};
  return growth.Since(versions);
}

std::vector<double> TableUsage(std::size_t versions) {
  const qorbench::GenGraphs graphs = qorbench::MakeGraphs(versions, 5000 + versions);
  const QOROmxSR<QORIOmxFlatTable> table = qorbench::NewVersionTable();
  if (!table || !qorbench::AddVersionRows(*table, graphs)) return {};
  // The indexes that the queries make.
  (void)table->FindRowsByValue("GraphID", QOROmxAny(graphs.graphs[0].vid.c_str()));
  (void)table->FindRowsByValue("ancestorPLMID", QOROmxAny("NA"));
  return {static_cast<double>(table->MemoryUsage()) / static_cast<double>(versions)};
}

// The first numbers.size() of `names`; fewer numbers than names are the counts left out.
void Report(benchmark::State& state, const std::vector<double>& numbers,
            const std::vector<const char*>& names) {
  if (numbers.empty() || numbers.size() > names.size()) return state.SkipWithError("the measurement failed");
  for (std::size_t i = 0; i < numbers.size(); ++i) state.counters[names[i]] = numbers[i];
}

const std::vector<const char*> kGrowthCounters = {"rss_bytes_per_row", "heap_blocks_per_row", "heap_blocks"};

void Module(benchmark::State& state, std::size_t versions) {
  for (auto _ : state) {
    Report(state, qorbench::RunInChild([versions] {
                    return ModuleGrowth(versions);
                  }).value_or(std::vector<double>()),
           kGrowthCounters);
  }
}

void Peer(benchmark::State& state, std::size_t versions) {
  for (auto _ : state) {
    Report(state,
           qorbench::RunInChild([versions] { return PeerGrowth(versions); }).value_or(std::vector<double>()),
           kGrowthCounters);
  }
}

void Table(benchmark::State& state, std::size_t versions) {
  for (auto _ : state) {
    Report(state,
           qorbench::RunInChild([versions] { return TableUsage(versions); }).value_or(std::vector<double>()),
           {"table_bytes_per_row"});
  }
}

// The files of one answer: the simulator file that replays it, the ids that request it, and
// the answer alone.
struct PeakInput {
  std::unique_ptr<qorbench::ReplayFolder> folder;
  std::string idsFile;
  std::string answerFile;
  double answerBytes = 0;
};

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  return static_cast<bool>(file.flush());
}

PeakInput MakePeakInput(std::size_t versions) {
  const qorbench::GenGraphs graphs = qorbench::MakeGraphs(versions, 7000 + versions);
  const std::vector<std::string> ids = qorbench::LatestVersionIds(graphs);
  PeakInput input{std::make_unique<qorbench::ReplayFolder>(), {}, {}, 0};
  input.idsFile = input.folder->Path() + "/ids.txt";
  input.answerFile = input.folder->Path() + "/answer.json";
  std::string idLines;
  for (const std::string& id : ids) idLines += id + "\n";
  const std::string answer = qorbench::AnswerJson(graphs);
  input.answerBytes = static_cast<double>(answer.size());
  input.folder->Answer(qorbench::RequestBody(ids), answer);
  if (!WriteFile(input.idsFile, idLines) || !WriteFile(input.answerFile, answer)) input.folder.reset();
  return input;
}

// The counters of a run's peak against the answer's size.
void KeepPeak(benchmark::State& state, const qorbench::ChildOutcome& run, double answerBytes) {
  state.counters["peak_rss_bytes"] = run.maxRssBytes;
  state.counters["answer_bytes"] = answerBytes;
  state.counters["peak_rss_per_answer_byte"] = run.maxRssBytes / answerBytes;
}

// Runs the program that `argv` gives for the input of `versions` under the launcher, in the
// replay of that input, and reports its peak against the answer's size.
template <class Argv>
void Peak(benchmark::State& state, std::size_t versions, Argv argv) {
  const PeakInput& input = qorbench::PerSize<PeakInput>(versions, MakePeakInput);
  if (!input.folder) return state.SkipWithError("cannot write the input files");
  for (auto _ : state) {
    const std::optional<qorbench::ChildOutcome> run =
        qorbench::MeasuredRun(argv(input), input.folder->Environment());
    if (!run || run->exitCode != 0) return state.SkipWithError("the program failed");
    KeepPeak(state, *run, input.answerBytes);
  }
}

void PeakModule(benchmark::State& state, std::size_t versions) {
  Peak(state, versions, [](const PeakInput& input) {
    return std::vector<std::string>{qorbench::ProgramBeside("bench_child"), "populate", input.idsFile};
  });
}

void PeakHvkweb(benchmark::State& state, std::size_t versions) {
  Peak(state, versions, [](const PeakInput& input) {
    return std::vector<std::string>{qorbench::ProgramBeside("hvkweb"), "versions", "--ids-from",
                                    input.idsFile};
  });
}

void PeakSimdjson(benchmark::State& state, std::size_t versions) {
  Peak(state, versions, [](const PeakInput& input) {
    return std::vector<std::string>{qorbench::ProgramBeside("bench_child"), "parse", input.answerFile};
  });
}

// The live site of one answer: a server process of its graphs, and the ids that ask for
// every version, as its POST must.
struct LiveInput {
  std::unique_ptr<qorbench::ServerProcess> server;
  std::unique_ptr<qorbench::ReplayFolder> folder;
  std::string idsFile;
  double answerBytes = 0;
  std::size_t versions = 0;
};

LiveInput MakeLiveInput(std::size_t versions) {
  const qorbench::GenGraphs graphs = qorbench::EndToEndGraphs(versions);
  LiveInput input{qorbench::ServerProcess::Start(qorbench::EndToEndSite(versions)),
                  std::make_unique<qorbench::ReplayFolder>(), {}, 0, versions};
  input.idsFile = input.folder->Path() + "/ids.txt";
  std::string idLines;
  for (const std::string& id : qorbench::AllVersionIds(graphs)) idLines += id + "\n";
  input.answerBytes = static_cast<double>(qorbench::AnswerJson(graphs).size());
  if (!WriteFile(input.idsFile, idLines)) input.server.reset();
  return input;
}

std::vector<std::string> LiveArgv(const LiveInput& input, const std::vector<std::string>& command) {
  std::vector<std::string> argv = {qorbench::ProgramBeside("hvkweb")};
  argv.insert(argv.end(), command.begin(), command.end());
  argv.insert(argv.end(), {"--server", input.server->Origin() + "/plm", "--security-context",
                           qorbench::kBenchSecurityContext, "--ids-from", input.idsFile});
  // All ids in one request, as record sends them: the site takes only the request for every
  // version, and the peak is the one answer's.
  if (command.front() == "versions") argv.insert(argv.end(), {"--batch", std::to_string(input.versions)});
  return argv;
}

const std::vector<std::string> kLiveTable = {"versions", "-q"};

// hvkweb `command` against the live site of `versions`, its peak against the answer's size;
// for another command than the table's, also what it holds beyond the table's peak, which
// is the module's own.
void PeakLive(benchmark::State& state, std::size_t versions, const std::vector<std::string>& command) {
  const LiveInput& input = qorbench::PerSize<LiveInput>(versions, MakeLiveInput);
  if (!input.server) return state.SkipWithError("cannot start the server or write the ids");
  for (auto _ : state) {
    const std::optional<qorbench::ChildOutcome> run = qorbench::MeasuredRun(LiveArgv(input, command));
    if (!run || run->exitCode != 0) return state.SkipWithError("the program failed");
    KeepPeak(state, *run, input.answerBytes);
    if (command == kLiveTable) continue;
    state.PauseTiming();
    const std::optional<qorbench::ChildOutcome> table = qorbench::MeasuredRun(LiveArgv(input, kLiveTable));
    state.ResumeTiming();
    if (!table || table->exitCode != 0) return state.SkipWithError("the table's run failed");
    state.counters["beyond_table_per_answer_byte"] = (run->maxRssBytes - table->maxRssBytes) / input.answerBytes;
  }
}

void PeakModuleLive(benchmark::State& state, std::size_t versions) {
  const LiveInput& input = qorbench::PerSize<LiveInput>(versions, MakeLiveInput);
  if (!input.server) return state.SkipWithError("cannot start the server or write the ids");
  const std::vector<std::string> argv = {qorbench::ProgramBeside("bench_child"), "populate", input.idsFile,
                                         std::to_string(input.server->Port())};
  for (auto _ : state) {
    const std::optional<qorbench::ChildOutcome> run = qorbench::MeasuredRun(argv);
    if (!run || run->exitCode != 0) return state.SkipWithError("the module failed");
    KeepPeak(state, *run, input.answerBytes);
  }
}

void PeakLiveTable(benchmark::State& state, std::size_t versions) {
  PeakLive(state, versions, kLiveTable);
}

void PeakLiveDot(benchmark::State& state, std::size_t versions) {
  PeakLive(state, versions, {"versions", "-q", "--format", "dot"});
}

void PeakLiveRecord(benchmark::State& state, std::size_t versions) {
  const std::string out = qorbench::PerSize<LiveInput>(versions, MakeLiveInput).folder->Path() + "/recording";
  PeakLive(state, versions, {"record", "-q", "--force", "--out", out});
}

}  // namespace

// The figures are counts, the same on every run: the report runs this program once.
int main(int argc, char** argv) {
  qorbench::RegisterOnce("Memory", "Module", kSizes, Module);
  qorbench::RegisterOnce("Memory", "Table", kSizes, Table);
  qorbench::RegisterOnce("Memory", "Peer", kSizes, Peer);
  qorbench::RegisterOnce("PeakRss", "Module", kPeakSizes, PeakModule);
  qorbench::RegisterOnce("PeakRss", "Hvkweb", kPeakSizes, PeakHvkweb);
  qorbench::RegisterOnce("PeakRss", "SimdjsonParse", kPeakSizes, PeakSimdjson);
  qorbench::RegisterOnce("PeakRss", "ModuleLive", kPeakSizes, PeakModuleLive);
  qorbench::RegisterOnce("PeakRss", "HvkwebLiveTable", kPeakSizes, PeakLiveTable);
  qorbench::RegisterOnce("PeakRss", "HvkwebLiveDot", kPeakSizes, PeakLiveDot);
  qorbench::RegisterOnce("PeakRss", "HvkwebLiveRecord", kPeakSizes, PeakLiveRecord);
  return qorbench::RunBenchmarks(argc, argv);
}

// The command-line tool: hvkweb versions for n ids from a file, answered by replay.
//
// Hvkweb: the built hvkweb run to its end in a child, timed from its start to its exit:
// starting, loading the module, reading the ids file, populating, every query it asks for
// each id and its table on stdout (thrown away).
// ModuleReplay: the module's populate of the same ids by replay in this process, from the
// call to its return, a fresh service each run.
// ModuleAndQueries (proof): the same populate followed by the queries that hvkweb asks, for
// each id GetAllVersions, IsFirstVersion and GetFirstVersions of its object, then
// GetAllFirstVersions once.
// The ids are every version of graphs holding n versions, so the answer holds n versions.
// HvkwebLive / HvkwebLiveNoCompress: the same hvkweb versions against the built mockplm
// program serving the same graphs from a data file, in a process of its own, as a user runs
// it: compressing its answers (hvkweb accepts every coding it decodes), or with --no-compress.
// HvkwebStart: `hvkweb --version` run to its end in a child: the program's start, the
// libraries it loads, its command line. BareStart (proof): /bin/true run the same way, what
// starting any program costs.
// The report runs each side in a process of its own.
#include <fstream>
#include <memory>

#include "BenchSupport.h"
#include "ChildRun.h"
#include "GeneratedGraphs.h"
#include "HvkwebQueries.h"
#include "ModuleHarness.h"
#include "ServedSites.h"
#include "ServerProcess.h"

namespace {

const std::vector<std::size_t> kSizes = {1000, 100000};

struct CliInput {
  std::vector<std::string> ids;
  std::string body;
  std::string answer;
};

CliInput MakeInput(std::size_t versions) {
  const qorbench::GenGraphs graphs = qorbench::MakeGraphs(versions, 8000 + versions);
  CliInput input{qorbench::AllVersionIds(graphs), {}, qorbench::AnswerJson(graphs)};
  input.body = qorbench::RequestBody(input.ids);
  return input;
}

const CliInput& Input(std::size_t versions) { return qorbench::PerSize<CliInput>(versions, MakeInput); }

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  return static_cast<bool>(file.flush());
}

std::string IdLines(const std::vector<std::string>& ids) {
  std::string lines;
  for (const std::string& id : ids) lines += id + "\n";
  return lines;
}

// Runs hvkweb `argv` (after the program) to its end in each run.
void RunHvkweb(benchmark::State& state, const std::vector<std::string>& arguments,
               const qorbench::Environment& env = {}) {
  std::vector<std::string> argv = {qorbench::ProgramBeside("hvkweb")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  for (auto _ : state) {
    const std::optional<qorbench::ChildOutcome> run = qorbench::RunChild(argv, env);
    if (!run || run->exitCode != 0) return state.SkipWithError("hvkweb failed");
  }
}

void Hvkweb(benchmark::State& state, std::size_t versions) {
  const CliInput& input = Input(versions);
  const qorbench::ReplayFolder folder;
  folder.Answer(input.body, input.answer);
  const std::string idsFile = folder.Path() + "/ids.txt";
  if (!WriteFile(idsFile, IdLines(input.ids))) return state.SkipWithError("cannot write the ids file");
  RunHvkweb(state, {"versions", "--ids-from", idsFile}, folder.Environment());
}

void Live(benchmark::State& state, std::size_t versions, bool compress) {
  const qorbench::GenGraphs graphs = qorbench::MakeGraphs(versions, 8000 + versions);
  const qorbench::ReplayFolder folder;
  const std::string idsFile = folder.Path() + "/ids.txt";
  const std::string dataFile = folder.Path() + "/graphs.json";
  if (!WriteFile(idsFile, IdLines(qorbench::AllVersionIds(graphs))) ||
      !WriteFile(dataFile, mockplm::DatasetJson(qorbench::ToDataset(graphs))))
    return state.SkipWithError("cannot write the input files");
  std::vector<std::string> serve = {"--port", "0", "--data", dataFile, "--security-context",
                                    qorbench::kBenchSecurityContext};
  if (!compress) serve.push_back("--no-compress");
  const std::unique_ptr<qorbench::ServerProcess> server = qorbench::ServerProcess::StartMockProgram(serve);
  if (!server) return state.SkipWithError("cannot start mockplm");
  RunHvkweb(state, {"versions", "--server", server->Origin() + "/plm", "--security-context",
                    qorbench::kBenchSecurityContext, "--ids-from", idsFile});
}

void HvkwebLive(benchmark::State& state, std::size_t versions) { Live(state, versions, true); }
void HvkwebLiveNoCompress(benchmark::State& state, std::size_t versions) { Live(state, versions, false); }

void Started(benchmark::State& state, const std::vector<std::string>& argv) {
  for (auto _ : state) {
    const std::optional<qorbench::ChildOutcome> run = qorbench::RunChild(argv);
    if (!run || run->exitCode != 0) return state.SkipWithError("the program failed");
  }
}

void HvkwebStart(benchmark::State& state, std::size_t) {
  Started(state, {qorbench::ProgramBeside("hvkweb"), "--version"});
}

void BareStart(benchmark::State& state, std::size_t) { Started(state, {"/bin/true"}); }

template <class After>
void Module(benchmark::State& state, std::size_t versions, After after) {
  const CliInput& input = Input(versions);
  qorbench::ReplaySession session;
  session.Answer(input.body, input.answer);
  (void)qorbench::TimePopulates(state, session, qorbench::ToArray(input.ids), qorbench::NewVersionService,
                                after);
}

void ModuleReplay(benchmark::State& state, std::size_t versions) {
  Module(state, versions, &qorbench::OnlyPopulate);
}

void ModuleAndQueries(benchmark::State& state, std::size_t versions) {
  const std::vector<std::string>& ids = Input(versions).ids;
  Module(state, versions,
         [&ids](QORIHvkModelVersionService& service) { return qorbench::AskAsHvkwebDoes(service, ids); });
}

}  // namespace

int main(int argc, char** argv) {
  qorbench::RegisterSizes("Cli", "Hvkweb", kSizes, Hvkweb);
  qorbench::RegisterSizes("Cli", "ModuleReplay", kSizes, ModuleReplay);
  qorbench::RegisterSizes("Cli", "ModuleAndQueries", kSizes, ModuleAndQueries);
  qorbench::RegisterSizes("Cli", "HvkwebLive", kSizes, HvkwebLive);
  qorbench::RegisterSizes("Cli", "HvkwebLiveNoCompress", kSizes, HvkwebLiveNoCompress);
  qorbench::RegisterSizes("Cli", "HvkwebStart", {1}, HvkwebStart, benchmark::kMicrosecond);
  qorbench::RegisterSizes("Cli", "BareStart", {1}, BareStart, benchmark::kMicrosecond);
  return qorbench::RunBenchmarks(argc, argv);
}

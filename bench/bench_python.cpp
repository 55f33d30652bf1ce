// The Python module: client.versions for n ids, against the module's own work under it and
// against a plain script doing the same exchange.
//
// PyReplay/Client/n: hvkweb.Client.replay(FOLDER).versions(ids) in a Python process of its
// own (bench/python/versions.py), timed there from the call to its return: the session,
// populate by replay, every query hvkweb asks, the dict of VersionRecords. The client is made
// before, and the answers of a run are let go after it. PyReplay/ModuleAndQueries/n: the
// module's populate of the same ids from the same recording in this process, then the
// queries hvkweb asks (for each id GetAllVersions, IsFirstVersion and GetFirstVersions of its
// object, then GetAllFirstVersions), then the service released, as the client's question
// releases its own; a fresh service each run, made untimed.
// PyLive/Client/n: hvkweb.Client(URL, CONTEXT, batch=n).versions(ids) against the mock server
// in a process of its own (the end-to-end site): CSRF GET, POST, parse, rows, queries, records.
// PyLive/Urllib/n: versions.py's urllib and json doing the same exchange (CSRF GET, the POST
// of the same body, json.loads, a dict of records by id with the same fields).
// The ids are every version of graphs holding n versions. The report runs each side in a
// process of its own. Without the Python module built beside it, the program lists nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "BenchSupport.h"
#include "ChildRun.h"
#include "GeneratedGraphs.h"
#include "HvkwebQueries.h"
#include "ModuleHarness.h"
#include "OutputLines.h"
#include "QORHvkWireFormat.h"
#include "ServedSites.h"
#include "ServerProcess.h"

namespace {

using namespace std::chrono_literals;

const std::vector<std::size_t> kSizes = {1000, 10000, 100000};
const std::string kScript = QOR_BENCH_PYTHON_DIR "/versions.py";

// One Python side, started once and asked again and again; it goes with its input.
class PythonSide {
 public:
  static std::unique_ptr<PythonSide> Start(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {QOR_PYTHON3, kScript};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::optional<qorbench::StartedChild> child = qorbench::StartChild(argv);
    if (!child) return nullptr;
    std::unique_ptr<PythonSide> side(new PythonSide(*child));
    if (side->m_lines.Next(120s) != std::optional<std::string>("ready")) return nullptr;
    return side;
  }
  ~PythonSide() { qorbench::StopChild(m_child, 0, 10s); }
  PythonSide(const PythonSide&) = delete;
  PythonSide& operator=(const PythonSide&) = delete;

  // The seconds one question took; nothing, with `error` told, when it failed.
  std::optional<double> Run(std::string& error) {
    static constexpr char kRun[] = "run\n";
    if (write(m_child.input, kRun, sizeof kRun - 1) != static_cast<ssize_t>(sizeof kRun - 1)) {
      error = "the Python side ended";
      return std::nullopt;
    }
    const std::optional<std::string> line = m_lines.Next(600s);
    if (!line) {
      error = "the Python side did not answer";
      return std::nullopt;
    }
    char* end = nullptr;
    const double seconds = std::strtod(line->c_str(), &end);
    if (line->empty() || *end != '\0') {
      error = *line;
      return std::nullopt;
    }
    return seconds;
  }

 private:
  explicit PythonSide(qorbench::StartedChild child) : m_child(child), m_lines(child.output) {}

  qorbench::StartedChild m_child;
  mockplm::OutputLines m_lines;
};

// Times each run by what the Python side measured of its question.
void TimePython(benchmark::State& state, PythonSide* side) {
  if (!side) return state.SkipWithError("the Python side did not start");
  for (auto _ : state) {
    std::string error;
    const std::optional<double> seconds = side->Run(error);
    if (!seconds) return state.SkipWithError(error.c_str());
    state.SetIterationTime(*seconds);
  }
}

// A folder holding the ids, one a line, and (for the replay) the recording of their request.
struct Input {
  std::vector<std::string> ids;
  std::string body;
  std::unique_ptr<qorbench::ReplayFolder> folder = std::make_unique<qorbench::ReplayFolder>();

  std::string IdsFile() const { return folder->Path() + "/ids.txt"; }
};

Input MakeInput(const qorbench::GenGraphs& graphs) {
  Input input{qorbench::AllVersionIds(graphs), {}};
  input.body = qorbench::RequestBody(input.ids);
  std::ofstream file(input.IdsFile());
  for (const std::string& id : input.ids) file << id << '\n';
  if (!file.flush()) input.ids.clear();
  return input;
}

struct ReplayInput {
  Input input;
  std::string answer;
};

ReplayInput MakeReplayInput(std::size_t versions) {
  const qorbench::GenGraphs graphs = qorbench::MakeGraphs(versions, 9000 + versions);
  ReplayInput replay{MakeInput(graphs), qorbench::AnswerJson(graphs)};
  replay.input.folder->Answer(replay.input.body, replay.answer);
  return replay;
}

const ReplayInput& Replay(std::size_t versions) { return qorbench::PerSize<ReplayInput>(versions, MakeReplayInput); }

void ReplayClient(benchmark::State& state, std::size_t versions) {
  const Input& input = Replay(versions).input;
  struct Side {
    std::unique_ptr<PythonSide> side;
  };
  const Side& started = qorbench::PerSize<Side>(versions, [&input](std::size_t) {
    return Side{PythonSide::Start({"client-replay", input.folder->Path(), input.IdsFile()})};
  });
  TimePython(state, started.side.get());
}

// The service goes inside the timing: a client's question ends with its service released.
void ReplayModuleAndQueries(benchmark::State& state, std::size_t versions) {
  const ReplayInput& replay = Replay(versions);
  qorbench::ReplaySession session;
  session.Answer(replay.input.body, replay.answer);
  const std::vector<std::string>& ids = replay.input.ids;
  const QOROmxArray<QORUnicodeString> asked = qorbench::ToArray(ids);
  for (auto _ : state) {
    state.PauseTiming();
    QOROmxSR<QORIHvkModelVersionService> service = qorbench::NewVersionService();
    state.ResumeTiming();
    if (!service || FAILED(service->PopulateModelVersionInfo(asked))) return state.SkipWithError("populate failed");
    if (!qorbench::AskAsHvkwebDoes(*service, ids)) return state.SkipWithError("a query failed");
    service.Reset();
  }
}

// The end-to-end site of n versions and the Python side that asks it.
struct LiveSide {
  std::unique_ptr<qorbench::ServerProcess> server;
  Input input;
  std::unique_ptr<PythonSide> side;
};

template <std::size_t kSide>
LiveSide MakeLive(std::size_t versions) {
  LiveSide live{qorbench::ServerProcess::Start(qorbench::EndToEndSite(versions)),
                MakeInput(qorbench::EndToEndGraphs(versions)), nullptr};
  if (!live.server || live.input.ids.empty()) return live;
  const std::string url = live.server->Origin() + "/plm";
  const std::string ids = live.input.IdsFile();
  const std::string context = qorbench::kBenchSecurityContext;
  live.side = PythonSide::Start(
      kSide == 0 ? std::vector<std::string>{"client-live", url, context, ids}
                 : std::vector<std::string>{"urllib", url, context, ids, qorwire::kCsrfPath,
                                            qorwire::VersionGraphTarget(), qorwire::kSecurityContextHeader});
  return live;
}

template <std::size_t kSide>
void Live(benchmark::State& state, std::size_t versions) {
  TimePython(state, qorbench::PerSize<LiveSide>(versions * 2 + kSide, [versions](std::size_t) {
                      return MakeLive<kSide>(versions);
                    }).side.get());
}

// Why this program cannot measure here; empty when it can.
std::string Unavailable() {
  struct stat found {};
  if (std::string(QOR_PYTHON3).empty()) return "the Python module was not built";
  if (stat(QOR_PYTHON3, &found) != 0) return std::string("no interpreter ") + QOR_PYTHON3;
  if (stat(kScript.c_str(), &found) != 0) return "no script " + kScript;
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::string why = Unavailable(); !why.empty()) {
    std::cerr << "bench_python: " << why << "; nothing to measure\n";
    return qorbench::RunBenchmarks(argc, argv);
  }
  // The Python sides import the module built beside this program.
  (void)setenv("PYTHONPATH", QOR_PYTHON_MODULE_DIR, 1);
  qorbench::RegisterReportedTimes("PyReplay", "Client", kSizes, ReplayClient);
  qorbench::RegisterSizes("PyReplay", "ModuleAndQueries", kSizes, ReplayModuleAndQueries);
  qorbench::RegisterReportedTimes("PyLive", "Client", kSizes, Live<0>);
  qorbench::RegisterReportedTimes("PyLive", "Urllib", kSizes, Live<1>);
  return qorbench::RunBenchmarks(argc, argv);
}

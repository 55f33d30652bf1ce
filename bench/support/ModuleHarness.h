// The module as the benchmarks reach it: loaded through the platform's loader, its version
// service made through the object model, replay switched on where a benchmark wants the
// module's offline road, and the timed loop of populate calls that both roads share.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "QORIHvkModelVersionService.h"
#include "QOROmxSR.h"

namespace qorbench {

// Loads libQORHvkWeb.so once per process; false (with the reason on stderr) on failure.
bool LoadModule();
// A new version service, or an empty holder when the module cannot make one.
QOROmxSR<QORIHvkModelVersionService> NewVersionService();
// Physical ids as the service takes them.
QOROmxArray<QORUnicodeString> ToArray(const std::vector<std::string>& ids);

// A fresh folder, removed at the end, whose simulator file answers one request.
class ReplayFolder {
 public:
  ReplayFolder();
  ~ReplayFolder();
  ReplayFolder(const ReplayFolder&) = delete;
  ReplayFolder& operator=(const ReplayFolder&) = delete;

  // Makes the simulator file answer the request body `requestBody` with status 200 and
  // the body `answer`.
  void Answer(const std::string& requestBody, const std::string& answer) const;
  const std::string& Path() const { return m_path; }
  // The variables that make a process replay from this folder: both switches and the folder.
  std::vector<std::pair<std::string, std::string>> Environment() const;

 private:
  std::string m_path;
};

// Replay for the life of the object, in this process: the variables of a ReplayFolder set,
// and removed at the end. It offers the verbs of InProcessSession, so that one benchmark
// serves both roads.
class ReplaySession {
 public:
  ReplaySession();
  ~ReplaySession();
  ReplaySession(const ReplaySession&) = delete;
  ReplaySession& operator=(const ReplaySession&) = delete;

  void Answer(const std::string& requestBody, const std::string& answer) const {
    m_folder.Answer(requestBody, answer);
  }
  // The module's replay compares the body itself and fails the call on another, and reads
  // its answer anew each run: nothing to check or prepare.
  [[nodiscard]] bool NextRun() const { return true; }
  [[nodiscard]] bool SentAsExpected() const { return true; }

 private:
  ReplayFolder m_folder;
};

// Stops the benchmark with `error`; false, to be returned.
bool Stop(benchmark::State& state, const char* error);

// Nothing more to time after a populate.
inline bool OnlyPopulate(QORIHvkModelVersionService&) { return true; }

// Times one PopulateModelVersionInfo of `ids` per run, from the call to its return, then
// `after(service)` (false when it failed). Before each run, outside the timing,
// `nextService()` gives the service to call (the one of the run before goes then) and
// `session` (a ReplaySession or an InProcessSession) checks the request before and prepares
// its answer. False when it stopped the benchmark with an error.
template <class Session, class NextService, class After = decltype(&OnlyPopulate)>
[[nodiscard]] bool TimePopulates(benchmark::State& state, Session& session,
                                 const QOROmxArray<QORUnicodeString>& ids, NextService nextService,
                                 After after = &OnlyPopulate) {
  QOROmxSR<QORIHvkModelVersionService> service;
  for (auto _ : state) {
    state.PauseTiming();
    service = nextService();
    const bool ready = service && session.NextRun();
    state.ResumeTiming();
    if (!ready) return Stop(state, "no service, or the module sent another request");
    if (FAILED(service->PopulateModelVersionInfo(ids))) return Stop(state, "populate failed");
    if (!after(*service)) return Stop(state, "what follows the populate failed");
  }
  return session.SentAsExpected() || Stop(state, "the module sent another request");
}

}  // namespace qorbench

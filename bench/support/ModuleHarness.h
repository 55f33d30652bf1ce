// The module as the benchmarks reach it: loaded through the platform's loader, its version
// service made through the object model, replay switched on where a benchmark wants the
// module's offline road, and the timed loop of populate calls that both roads share.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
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

// Replay for the life of the object: both replay switches set and the replay folder variable
// naming a fresh folder, removed at the end, whose simulator file answers one request. It
// offers the verbs of InProcessSession, so that one benchmark serves both roads.
class ReplaySession {
 public:
  ReplaySession();
  ~ReplaySession();
  ReplaySession(const ReplaySession&) = delete;
  ReplaySession& operator=(const ReplaySession&) = delete;

  // Makes the simulator file answer the request body `requestBody` with status 200 and
  // the body `answer`.
  void Answer(const std::string& requestBody, const std::string& answer) const;
  // The module's replay compares the body itself and fails the call on another, and reads
  // its answer anew each run: nothing to check or prepare.
  [[nodiscard]] bool NextRun() const { return true; }
  [[nodiscard]] bool SentAsExpected() const { return true; }

 private:
  std::string m_folder;
};

// Stops the benchmark with `error`; false, to be returned.
bool Stop(benchmark::State& state, const char* error);

// Times one PopulateModelVersionInfo of `ids` per run, from the call to its return. Before
// each run, outside the timing, `nextService()` gives the service to call (the one of the
// run before goes then) and `session` (a ReplaySession or an InProcessSession) checks the
// request before and prepares its answer. False when it stopped the benchmark with an error.
template <class Session, class NextService>
[[nodiscard]] bool TimePopulates(benchmark::State& state, Session& session,
                                 const QOROmxArray<QORUnicodeString>& ids, NextService nextService) {
  QOROmxSR<QORIHvkModelVersionService> service;
  for (auto _ : state) {
    state.PauseTiming();
    service = nextService();
    const bool ready = service && session.NextRun();
    state.ResumeTiming();
    if (!ready) return Stop(state, "no service, or the module sent another request");
    if (FAILED(service->PopulateModelVersionInfo(ids))) return Stop(state, "populate failed");
  }
  return session.SentAsExpected() || Stop(state, "the module sent another request");
}

}  // namespace qorbench

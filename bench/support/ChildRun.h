// Other programs run from a benchmark: to their end, with the time they took and the most
// memory they held.
//
// A child started by posix_spawn counts its parent's peak memory in its own ru_maxrss, as the
// kernel hands the parent's figure over at exec. So the peak of a program is measured by
// the small launcher `bench_child measure`, whose own peak is a few MiB: MeasuredRun runs
// the program under it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qorbench {

using Environment = std::vector<std::pair<std::string, std::string>>;

struct ChildOutcome {
  // The exit status, or 128 + the signal that ended the program.
  int exitCode = -1;
  double seconds = 0;
  // ru_maxrss of the child, in bytes.
  double maxRssBytes = 0;
  // Its standard output, when it was kept.
  std::string out;
  // It was killed for running past its time limit.
  bool timedOut = false;
};

// A program in the folder of this one, such as "hvkweb".
std::string ProgramBeside(const std::string& name);

// Runs `argv` (argv[0] a path) to its end with this process's environment and `env` on top,
// stdin from /dev/null, stdout kept when `keepOutput` (else thrown away) and stderr thrown
// away. Nothing when it cannot be started.
std::optional<ChildOutcome> RunChild(const std::vector<std::string>& argv, const Environment& env = {},
                                     bool keepOutput = false);

// Where a bounded run's output goes: files of these paths (made anew), or /dev/null where empty.
struct ChildFiles {
  std::string out;
  std::string err;
};

// Runs `argv` as RunChild does, its output into `files`, killing it when it has run for
// `limit` (then `timedOut`) or when this process dies. Nothing when it cannot be started;
// exit code 127 when it could not be run.
std::optional<ChildOutcome> RunChildWithin(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                                           const ChildFiles& files = {}, const Environment& env = {});

// A program left running, talked to through its standard input and output.
struct StartedChild {
  int pid = -1;
  // Writes to its stdin; closing it is its end of input.
  int input = -1;
  // Reads its stdout.
  int output = -1;
};

// Starts `argv` (argv[0] a path) with this process's environment, stdin and stdout pipes of
// this process's (not inherited by programs started later) and stderr thrown away. Nothing
// when it cannot be started.
std::optional<StartedChild> StartChild(const std::vector<std::string>& argv);

// Ends `child`: closes its input (its end of input), sends `signal` unless 0, and reaps it,
// killing it when it has not ended within `grace`. Closes its output too.
void StopChild(StartedChild& child, int signal, std::chrono::milliseconds grace);

// Runs `argv` under the launcher, which reports the program's own exit code, time and peak.
std::optional<ChildOutcome> MeasuredRun(const std::vector<std::string>& argv, const Environment& env = {});

// What the launcher prints for `outcome`, and reads back from that text.
std::string OutcomeLine(const ChildOutcome& outcome);
std::optional<ChildOutcome> ParseOutcomeLine(const std::string& line);

}  // namespace qorbench

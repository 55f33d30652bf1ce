// Runs programs for the tests: to their end with output captured, or in the background while
// a test talks to them. Runs a part of a test in a forked copy of the test program, so that
// what would end or hang the test program (an abort, memory running out, a read that never
// returns) ends or hangs only the child, which the test then judges by how it ended.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Environment changes for a child: a value sets the variable, nullopt removes it.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct ProcessResult {
  // The exit status, or 128 + the signal that ended the program.
  int exitCode = -1;
  std::string out;
  std::string err;
  double seconds = 0;
  // The largest resident set the program had, in KiB; only RunHvkwebMeasured fills it.
  long peakRssKib = 0;
};

// Runs `argv` to its end, stdin from the file `stdinPath`. argv[0] is the program's path,
// or a name looked up on PATH.
ProcessResult RunProgram(const std::vector<std::string>& argv, const EnvChanges& env = {},
                         const std::string& workDir = "", const std::string& stdinPath = "/dev/null");

// The same with stderr on a pseudo-terminal, as when a person runs it; stdout stays a pipe.
ProcessResult RunProgramOnTerminal(const std::vector<std::string>& argv, const EnvChanges& env = {});

// A program that runs while the test talks to it; killed when still running at the end.
class BackgroundProcess {
 public:
  explicit BackgroundProcess(const std::vector<std::string>& argv);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // The next line of its stdout without the line feed; nullopt at the end or after `timeoutMs`.
  std::optional<std::string> ReadLine(int timeoutMs = 10000);
  void Signal(int signal) const;
  // Waits for the end (at most `timeoutMs`, then kills it); answers the exit code as above.
  int Wait(int timeoutMs = 10000);
  pid_t Pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
  int m_out = -1;
  std::string m_buffer;
};

struct ChildOutcome {
  // The child ran past its deadline and was killed.
  bool timedOut = false;
  // 0 when the body returned, else as ProcessResult::exitCode.
  int exitCode = -1;
  // What the body answered.
  std::string report;

  // The report when the body returned, else how the child ended.
  std::string Describe() const;
};

// Forks, runs `body` in the child and answers its report. The child is killed once
// `deadline` has passed. It leaves without running the test program's exit code, so a body
// reports only through what it answers.
ChildOutcome RunInChild(const std::function<std::string()>& body, std::chrono::milliseconds deadline);

// In a child: lets the process map at most `bytes` more address space than it maps now
// (RLIMIT_AS), so that an allocation beyond fails as it would on a full machine. False when
// the limit cannot be set.
bool LimitAddressSpace(std::size_t bytes);

// The bytes this process read with read() and its kin while `action` ran (from
// /proc/self/io); -1 when that cannot be told.
long long BytesReadBy(const std::function<void()>& action);

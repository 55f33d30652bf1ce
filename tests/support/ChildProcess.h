// Runs programs for the tests: to their end with output captured, or in the background while
// a test talks to them.
#pragma once

#include <sys/types.h>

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

 private:
  pid_t m_pid = -1;
  int m_out = -1;
  std::string m_buffer;
};

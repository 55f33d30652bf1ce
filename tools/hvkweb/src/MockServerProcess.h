// The mock PLM server as hvkweb starts it: the `mockplm` program beside hvkweb (in the build
// tree's bin/ and an install's alike), in a child process that ends with hvkweb. It is told
// to end (SIGTERM) when hvkweb stops it or when this object goes, and by the kernel when
// hvkweb dies first. Used by one thread, the one that started it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "OutputLines.h"

namespace hvkweb {

class MockServerProcess {
 public:
  MockServerProcess() = default;
  ~MockServerProcess() { Stop(); }
  MockServerProcess(const MockServerProcess&) = delete;
  MockServerProcess& operator=(const MockServerProcess&) = delete;

  // Starts mockplm with `arguments`. Its output goes through a pipe that ReadLine reads when
  // `captureOutput` is set, else straight to hvkweb's. False, with `error` telling why, when
  // the program cannot be found or started.
  [[nodiscard]] bool Start(const std::vector<std::string>& arguments, bool captureOutput, std::string& error);
  // The next line of the captured output, without its line feed; nothing when none came
  // whole within `timeout` or the output ended.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  // Waits until SIGINT or SIGTERM reaches hvkweb, then stops the server, or until the server
  // ends by itself. Answers the server's exit code (0 when it stopped as told).
  int ServeUntilSignal();
  // Ends the server: SIGTERM, then SIGKILL when it has not ended within a few seconds.
  // Answers its exit code; -1 when none was running.
  int Stop();

 private:
  pid_t m_pid = -1;
  int m_output = -1;
  std::optional<mockplm::OutputLines> m_lines;
};

}  // namespace hvkweb

// The lines a serving program writes on its output, read by the program that started it
// (hvkweb, the benchmarks) through a pipe, each wait bounded.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace mockplm {

class OutputLines {
 public:
  // Reads from `fd`, which stays the caller's.
  explicit OutputLines(int fd) : m_fd(fd) {}

  // The next line, without its line feed; nothing when none came whole within `timeout`,
  // the output ended, or a line grew past 64 KiB.
  std::optional<std::string> Next(std::chrono::milliseconds timeout);

 private:
  int m_fd;
  std::string m_pending;
};

}  // namespace mockplm

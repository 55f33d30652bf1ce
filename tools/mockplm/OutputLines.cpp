/*
 * Cuts the bytes read from a pipe into lines. Whatever follows a line feed stays in m_pending, so
 * the next call starts from it before reading again.
 */
#include "OutputLines.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace mockplm {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxLine = 64 * 1024;

}  // namespace

std::optional<std::string> OutputLines::Next(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    const std::size_t end = m_pending.find('\n');
    if (end != std::string::npos) {
      std::string line = m_pending.substr(0, end);
      m_pending.erase(0, end + 1);
      return line;
    }
    // Comes after the search, so a line already buffered is returned even with a timeout of zero.
    if (m_fd < 0 || m_pending.size() > kMaxLine) return std::nullopt;
    // Rounded up: with 0.4 ms left, poll waits 1 ms rather than giving up early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd ready{m_fd, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(std::min<long long>(left, 1 << 30)));
    // The deadline is fixed, so signals do not lengthen the wait.
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return std::nullopt;
    char bytes[4096];
    const ssize_t got = read(m_fd, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    // The program ended, or its output did.
    if (got <= 0) return std::nullopt;
    m_pending.append(bytes, static_cast<std::size_t>(got));
  }
}

}  // namespace mockplm

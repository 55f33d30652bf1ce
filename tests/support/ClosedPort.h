// A loopback port on which nothing listens, for tests that need a connection refused.
//
// The port stays bound to a socket that never listens for as long as the object lives, so
// every connection to it is refused and no other program can take it in the meantime.
#pragma once

#include <string>
#include <string_view>

class ClosedPort {
 public:
  // Throws std::runtime_error when no loopback socket can be bound.
  ClosedPort();
  ~ClosedPort();
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;

  int Number() const { return m_number; }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string Url(std::string_view path) const;

 private:
  int m_fd = -1;
  int m_number = 0;
};

#include "ClosedPort.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

class Socket {
 public:
  Socket() : m_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (m_fd < 0) Fail("socket");
  }
  ~Socket() { close(m_fd); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int Fd() const { return m_fd; }

  [[noreturn]] static void Fail(const char* step) {
    throw std::runtime_error(std::string("no closed loopback port: ") + step + ": " + std::strerror(errno));
  }

 private:
  int m_fd;
};

}  // namespace

int ClosedLoopbackPort() {
  const Socket probe;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(probe.Fd(), reinterpret_cast<sockaddr*>(&address), length) != 0) Socket::Fail("bind");
  if (getsockname(probe.Fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0) Socket::Fail("getsockname");
  // Never listened on, and closed when `probe` goes: connections to the port are refused.
  return ntohs(address.sin_port);
}

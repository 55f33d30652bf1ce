/*
 * Reserves a loopback port by binding a TCP socket and never calling listen on it. The constructor
 * ends either with a bound socket and its number or with an exception, and the destructor gives
 * the port back.
 */
#include "ClosedPort.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

ClosedPort::ClosedPort() : m_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Port 0: the system picks a free one, which getsockname tells.
  const bool bound = m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                     getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (bound) {
    m_number = ntohs(address.sin_port);
    return;
  }
  // The text is taken before close, which may change errno. No destructor runs after a throwing
  // constructor, so the descriptor is closed here.
  const std::string reason = std::strerror(errno);
  if (m_fd >= 0) close(m_fd);
  throw std::runtime_error("no loopback port to refuse connections on: " + reason);
}

ClosedPort::~ClosedPort() { close(m_fd); }

std::string ClosedPort::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(m_number) + std::string(path);
}

/*
 * Finds out why an address cannot be listened on by trying it. The host is resolved, and BindError
 * binds a short-lived socket to each address found. The first that binds ends the search with an
 * empty reason; if none does, the last one's error is reported.
 */
#include "ListenFailure.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace mockplm {

namespace {

struct AddressListFree {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListFree>;

class Socket {
 public:
  explicit Socket(int fd) : m_fd(fd) {}
  ~Socket() {
    if (m_fd >= 0) close(m_fd);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int Fd() const { return m_fd; }

 private:
  int m_fd;
};

// The errno of binding `address` the way the server binds (SO_REUSEADDR), 0 when it binds.
int BindError(const addrinfo& address) {
  const Socket probe(socket(address.ai_family, address.ai_socktype, address.ai_protocol));
  if (probe.Fd() < 0) return errno;
  const int on = 1;
  setsockopt(probe.Fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // The return value is taken before the probe's destructor calls close, which could change errno.
  if (bind(probe.Fd(), address.ai_addr, address.ai_addrlen) != 0) return errno;
  return 0;
}

}  // namespace

std::string ListenFailureReason(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const int resolved = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  // getaddrinfo has error codes of its own, which strerror does not know. It leaves no list to
  // free on failure, so the owner is made afterwards.
  if (resolved != 0) return gai_strerror(resolved);
  const AddressList addresses(found);
  int error = 0;
  for (const addrinfo* address = addresses.get(); address != nullptr; address = address->ai_next) {
    error = BindError(*address);
    if (error == 0) return {};
  }
  const std::string reason = std::strerror(error);
  if (error != EADDRINUSE) return reason;
  return reason + " (another program listens there; --port 0 takes a free port)";
}

}  // namespace mockplm

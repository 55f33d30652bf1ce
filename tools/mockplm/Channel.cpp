#include "Channel.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace mockplm {

bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd watched{fd, events, 0};
    const int ready = poll(&watched, 1, static_cast<int>(std::clamp<long long>(left, 0, 1 << 30)));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

ssize_t PlainChannel::Receive(char* buffer, std::size_t size, Clock::time_point deadline) {
  if (!WaitFor(Fd(), POLLIN, deadline)) return -1;
  return recv(Fd(), buffer, size, MSG_DONTWAIT);
}

ssize_t PlainChannel::Send(const char* bytes, std::size_t size, Clock::time_point deadline) {
  if (!WaitFor(Fd(), POLLOUT, deadline)) return -1;
  // Whole, as cpp-httplib's own writes go: a large answer in one call, not in pieces of what
  // the socket takes at once. The send timeout cpp-httplib gives each accepted socket (the
  // server's write timeout) bounds it.
  return send(Fd(), bytes, size, MSG_NOSIGNAL);
}

}  // namespace mockplm

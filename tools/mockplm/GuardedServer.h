// cpp-httplib's servers, plain and TLS, with each connection served through a GuardedStream,
// so that the client limits hold before cpp-httplib reads a request: its own reading buffers
// a head of any size and a chunked body of any length.
#pragma once

#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "Channel.h"
#include "ClientLimits.h"
#include "GuardedStream.h"
#include "TlsChannel.h"

namespace mockplm {

// Serves the requests of one connection while it is kept alive, at most `maxRequests` and
// while `listening` is open, each handed to `process` (cpp-httplib's request processing:
// the stream, whether to close after it, and whether the request closed the connection).
// Answers whether the last request was served.
bool ServeConnection(Channel& channel, const ClientLimits& limits, std::size_t maxRequests,
                     const std::atomic<socket_t>& listening,
                     const std::function<bool(httplib::Stream&, bool, bool&)>& process);

template <class Base>
class Guarded : public Base {
 public:
  template <class... Args>
  explicit Guarded(const ClientLimits& limits, Args&&... args) : Base(std::forward<Args>(args)...), m_limits(limits) {}

 private:
  bool process_and_close_socket(socket_t sock) override {
    bool served = false;
    if (const std::unique_ptr<Channel> channel = Open(sock)) {
      served = ServeConnection(*channel, m_limits, this->keep_alive_max_count_, this->svr_sock_,
                               [this](httplib::Stream& stream, bool last, bool& closed) {
                                 return this->process_request(stream, last, closed, nullptr);
                               });
    }
    shutdown(sock, SHUT_RDWR);
    close(sock);
    return served;
  }

  std::unique_ptr<Channel> Open(socket_t sock) {
    if constexpr (std::is_base_of_v<httplib::SSLServer, Base>) {
      // The handshake is held to the read timeout as a request's head is.
      return TlsChannel::Accept(sock, this->ssl_context(), Clock::now() + m_limits.readTimeout);
    } else {
      return std::make_unique<PlainChannel>(sock);
    }
  }

  const ClientLimits m_limits;
};

using GuardedServer = Guarded<httplib::Server>;
using GuardedTlsServer = Guarded<httplib::SSLServer>;

}  // namespace mockplm

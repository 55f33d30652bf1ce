/*
 * Carries a connection over OpenSSL on a non-blocking socket. Accept, Receive and Send hand Run an
 * SSL call to repeat until it succeeds or fails. The deadline is a point in time, so retries do
 * not extend it.
 */
#include "TlsChannel.h"

#include <fcntl.h>
#include <poll.h>

#include <algorithm>

namespace mockplm {

template <class Step>
ssize_t TlsChannel::Run(Step step, Clock::time_point deadline) {
  for (;;) {
    const int done = step();
    if (done > 0) return done;
    // A read may need the socket writable, and a write readable, so the error picks the wait.
    switch (SSL_get_error(m_ssl, done)) {
      case SSL_ERROR_WANT_READ:
        if (!WaitFor(Fd(), POLLIN, deadline)) return -1;
        break;
      case SSL_ERROR_WANT_WRITE:
        if (!WaitFor(Fd(), POLLOUT, deadline)) return -1;
        break;
      case SSL_ERROR_ZERO_RETURN:
        return 0;
      default:
        return -1;
    }
  }
}

std::unique_ptr<TlsChannel> TlsChannel::Accept(int fd, SSL_CTX* context, Clock::time_point deadline) {
  SSL* const ssl = context == nullptr ? nullptr : SSL_new(context);
  if (ssl == nullptr) return nullptr;
  // The channel owns ssl from here, so the early returns below free it without a close_notify.
  std::unique_ptr<TlsChannel> channel(new TlsChannel(fd, ssl));
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 || SSL_set_fd(ssl, fd) != 1) return nullptr;
  if (channel->Run([ssl] { return SSL_accept(ssl); }, deadline) <= 0) return nullptr;
  channel->m_established = true;
  return channel;
}

TlsChannel::~TlsChannel() {
  // One try at a close_notify; a client that is gone does not hold the server up.
  if (m_established) SSL_shutdown(m_ssl);
  SSL_free(m_ssl);
}

ssize_t TlsChannel::Receive(char* buffer, std::size_t size, Clock::time_point deadline) {
  if (size == 0) return 0;
  return Run([&] { return SSL_read(m_ssl, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30))); },
             deadline);
}

ssize_t TlsChannel::Send(const char* bytes, std::size_t size, Clock::time_point deadline) {
  if (size == 0) return 0;
  // At most 1 << 30 bytes go out per call, so a larger size returns a short count.
  return Run([&] { return SSL_write(m_ssl, bytes, static_cast<int>(std::min<std::size_t>(size, 1 << 30))); },
             deadline);
}

// Decrypted bytes held in m_ssl do not show up in a poll of the socket.
bool TlsChannel::Pending() const { return SSL_pending(m_ssl) > 0; }

}  // namespace mockplm

// A connection under TLS, served with the certificate of an SSL_CTX: the handshake and every
// read and write bounded by deadlines, over the socket made non-blocking.
#pragma once

#include <openssl/ssl.h>

#include <memory>

#include "Channel.h"

namespace mockplm {

class TlsChannel : public Channel {
 public:
  // The server's side of the handshake on `fd`, done by `deadline`; nothing when it failed.
  static std::unique_ptr<TlsChannel> Accept(int fd, SSL_CTX* context, Clock::time_point deadline);
  ~TlsChannel() override;

  ssize_t Receive(char* buffer, std::size_t size, Clock::time_point deadline) override;
  ssize_t Send(const char* bytes, std::size_t size, Clock::time_point deadline) override;
  bool Pending() const override;

 private:
  TlsChannel(int fd, SSL* ssl) : Channel(fd), m_ssl(ssl) {}
  // Runs `step` (an SSL call answering > 0 on success) until it succeeds, the stream ends
  // (0) or fails, or `deadline` passes (-1), waiting on the socket as TLS asks.
  template <class Step>
  ssize_t Run(Step step, Clock::time_point deadline);

  SSL* const m_ssl;
  // Only a channel whose handshake succeeded says goodbye.
  bool m_established = false;
};

}  // namespace mockplm

// The TLS facts of an exchange, taken from the handshake only: the version, the cipher and
// the server's certificate of the connection, and, when the peer check fails, the
// certificate that failed it. Nothing here runs per byte.
#pragma once

#include <curl/curl.h>
#include <openssl/types.h>

#include "QORHttpTransfer.h"

namespace qor::http {

// While it lives, the peer checks of the TLS handshakes on this thread keep in `facts` the
// certificate that failed (else the server's own). One at a time per thread; the
// handshakes run on the thread that performs the transfer.
class TlsHandshakeWatch {
 public:
  explicit TlsHandshakeWatch(QORHttpTlsFacts& facts);
  ~TlsHandshakeWatch();
  TlsHandshakeWatch(const TlsHandshakeWatch&) = delete;
  TlsHandshakeWatch& operator=(const TlsHandshakeWatch&) = delete;

  // Hooks the peer check of each new TLS connection of `easy`.
  [[nodiscard]] static CURLcode Attach(CURL* easy);
  // For the hook: a certificate of the chain was checked.
  void Checked(bool passed, int depth, X509* certificate);

 private:
  QORHttpTlsFacts& m_facts;
  bool m_failureKept = false;
  TlsHandshakeWatch* m_outer;
};

// Fills `facts` from the TLS connection `easy` talks over now; leaves them as they are when
// it talks in clear text or the handshake has not ended.
void ReadTlsFacts(CURL* easy, QORHttpTlsFacts& facts);

}  // namespace qor::http

/// \struct QORHttpTransfer
/// QORHttpTransfer: how one HTTP exchange went on the wire, as the transport reports it.
#pragma once

#include <string>
#include <vector>

/// Why an exchange brought no whole answer, sorted by what a person would do about it.
enum class QORHttpFailure {
  kNone,
  /// The server's name (or the proxy's) did not resolve.
  kResolve,
  /// No connection could be made (refused, unreachable).
  kConnect,
  /// The connection was not made within the connect timeout.
  kConnectTimeout,
  /// No byte moved for the low-speed time.
  kIdleTimeout,
  /// The whole exchange passed the total timeout.
  kTotalTimeout,
  /// The TLS handshake failed for another reason than the peer's certificate.
  kTls,
  /// The peer's certificate was not trusted or did not name the host.
  kCertificate,
  /// The connection closed before any answer, or the answer was no HTTP/1 (an HTTP/2-only
  /// server spoken to in HTTP/1.1).
  kEmptyReply,
  /// The answer passed the client's limit on answer bodies (answerTooLarge is set too).
  kAnswerTooLarge,
  /// The answer announced a body longer than the limit; nothing of it was read.
  kAnnouncedTooLarge,
  /// Anything else the transport reports.
  kOther,
};

/// The TLS facts of an exchange; empty texts for a clear-text one.
struct QORHttpTlsFacts {
  std::string version;  ///< "TLSv1.3"
  std::string cipher;   ///< "TLS_AES_256_GCM_SHA384"
  /// The server's own certificate (for a failed check: the certificate that failed it).
  std::string subject;
  /// The certificate's issuer.
  std::string issuer;
  std::string expiry;  ///< "Jan  3 14:00:00 2028 GMT", as OpenSSL prints it
};

struct QORHttpTransfer {
  /// 0 when no answer arrived.
  long statusCode = 0;
  /// The reason phrase of the status line; empty when the server sent none.
  std::string statusText;
  /// The whole answer arrived (the transport reported no error).
  bool completed = false;
  /// Why no whole answer arrived, as the transport tells it ("Connection refused", "Operation
  /// timed out after 1000 milliseconds"); empty when it did. It names no header value.
  std::string error;
  /// The kind of failure; kNone when nothing failed.
  QORHttpFailure failure = QORHttpFailure::kNone;
  /// The failure (or the status, such as 407 or a refused CONNECT) came from the proxy, not
  /// the server.
  bool failedAtProxy = false;
  /// The answer passed the client's limit on answer bodies.
  bool answerTooLarge = false;
  /// The body bytes that went each way on the wire, and the exchange's duration.
  long long bytesSent = 0;
  /// The body bytes received.
  long long bytesReceived = 0;
  /// How long the exchange took, in seconds.
  double seconds = 0;
  /// "HTTP/1.1", "HTTP/2"; empty when no answer came.
  std::string httpVersion;
  /// The TLS facts, for an https exchange.
  QORHttpTlsFacts tls;
  /// The proxy the exchange went through, its credentials left out; empty when direct.
  std::string proxy;
  /// Why no proxy served it although one was set: "in the no-proxy list", "loopback host",
  /// "loopback host (by its addresses)"; empty when none was set or it served.
  std::string proxySkipped;
  /// The address and port connected to (the proxy's when one served).
  std::string remoteAddress;
  /// New connections this exchange opened, and how many times the request went again on a
  /// fresh connection because the server had closed a kept one.
  long connectionsOpened = 0;
  /// How many times the request went again on a fresh connection.
  int resends = 0;
  /// From the answer's headers, for telling a person what the server wants (a login):
  /// Content-Type, Location and the schemes of WWW-Authenticate / Proxy-Authenticate.
  std::string contentType;
  /// The answer's Location field.
  std::string location;
  /// The schemes the answer's WWW-Authenticate / Proxy-Authenticate fields name.
  std::vector<std::string> authenticateSchemes;
  /// Only when asked for: every header line as sent and as received, without its CRLF,
  /// a proxy's and an interim answer's blocks included.
  std::vector<std::string> sentHeaderLines;
  /// The same for the answer's header lines, as received.
  std::vector<std::string> receivedHeaderLines;
};

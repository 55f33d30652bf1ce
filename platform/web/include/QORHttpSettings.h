/// \struct QORHttpSettings
/// QORHttpSettings: the settings of the HTTP client: the process's, which a thread may
/// override with its own for its own exchanges.
#pragma once

#include <cstddef>
#include <string>

#include "QORPlatformExport.h"

/// Which HTTP version an exchange speaks.
enum class QORHttpVersion {
  /// HTTP/2 over TLS when the server offers it by ALPN, HTTP/1.1 otherwise.
  kNegotiate,
  /// HTTP/1.1 always.
  kHttp11,
  /// HTTP/2 from the first byte, also in clear text (a server known to speak only HTTP/2).
  kHttp2PriorKnowledge,
};

/// Settings of the HTTP client, read at the start of every exchange: the calling thread's own
/// when it set some, else the process's.
struct QOR_PLATFORM_API QORHttpSettings {
  /// Bound on making the connection (name, TCP, TLS, a proxy's CONNECT).
  long connectTimeoutMs = 10000;
  /// Bound on the whole exchange; 0 means none.
  long totalTimeoutMs = 60000;
  /// An exchange slower than lowSpeedBytes per second for lowSpeedSeconds (whole seconds) is
  /// ended: with 1 byte, an exchange in which no byte moved for that long.
  long lowSpeedBytes = 1;
  /// The seconds that lowSpeedBytes must move in.
  long lowSpeedSeconds = 30;
  /// The largest answer body an exchange takes, counted after decoding. Reading stops as soon
  /// as an answer passes it, and the exchange fails.
  std::size_t maxAnswerBytes = std::size_t{1} << 30;
  /// The limit for an answer that only carries a token, such as the CSRF GET's; a caller asks
  /// for it with QORHttpClient::LimitAnswer. It never exceeds maxAnswerBytes.
  std::size_t maxCsrfAnswerBytes = std::size_t{1} << 20;
  /// A CA bundle / a folder of hashed CA certificates for TLS peers. Empty: the environment's
  /// (CURL_CA_BUNDLE, SSL_CERT_FILE, SSL_CERT_DIR), else the system's.
  std::string caBundle;
  /// The folder of hashed CA certificates; empty as above.
  std::string caDirectory;
  /// A Netscape-format cookie file loaded into every thread's session.
  std::string cookieFile;
  /// The User-Agent header of every request; empty sends none.
  std::string userAgent = DefaultUserAgent();
  /// The HTTP version to ask for.
  QORHttpVersion httpVersion = QORHttpVersion::kNegotiate;
  /// A proxy for every host, loopback included (it was asked for), unless the no-proxy list
  /// names it; [scheme://][user:password@]host[:port]. Empty: the environment's proxies
  /// (http_proxy, https_proxy / HTTPS_PROXY, all_proxy / ALL_PROXY), which never serve a
  /// loopback host nor a name that resolves to loopback addresses only.
  std::string proxy;
  /// Hosts reached directly, as curl's NO_PROXY list (names with their subdomains, addresses,
  /// address/bits, or "*"); empty: the environment's no_proxy / NO_PROXY. It applies to both.
  std::string noProxy;

  /// The settings in force on the calling thread.
  static QORHttpSettings Get();
  /// Puts `settings` in force for the exchanges that follow on every thread without its own.
  static void Set(const QORHttpSettings& settings);
  /// Puts `settings` in force for the calling thread's exchanges only, over the process's.
  static void SetForThisThread(const QORHttpSettings& settings);
  /// The calling thread follows the process's settings again.
  static void ClearForThisThread();
  /// "QORHvkWeb/" and the version.
  static std::string DefaultUserAgent();
};

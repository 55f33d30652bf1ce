// QORHttpSettings: the process-wide settings of the HTTP client.
#pragma once

#include <cstddef>
#include <string>

#include "QORPlatformExport.h"

// Process-wide settings of the HTTP client; read at the start of every exchange.
struct QOR_PLATFORM_API QORHttpSettings {
  long connectTimeoutMs = 10000;
  long totalTimeoutMs = 60000;
  // An exchange slower than lowSpeedBytes per second for lowSpeedSeconds is ended.
  long lowSpeedBytes = 1;
  long lowSpeedSeconds = 30;
  // The largest answer body an exchange takes, counted after decoding. Reading stops as soon
  // as an answer passes it, and the exchange fails.
  std::size_t maxAnswerBytes = std::size_t{1} << 30;
  // The limit for an answer that only carries a token, such as the CSRF GET's; a caller asks
  // for it with QORHttpClient::LimitAnswer. It never exceeds maxAnswerBytes.
  std::size_t maxCsrfAnswerBytes = std::size_t{1} << 20;
  // A CA bundle for TLS peers; empty means the system's.
  std::string caBundle;
  // A Netscape-format cookie file loaded into every thread's session.
  std::string cookieFile;

  static QORHttpSettings Get();
  static void Set(const QORHttpSettings& settings);
};

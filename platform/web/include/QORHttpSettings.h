// QORHttpSettings: the process-wide settings of the HTTP client.
#pragma once

#include <string>

#include "QORPlatformExport.h"

// Process-wide settings of the HTTP client; read at the start of every exchange.
struct QOR_PLATFORM_API QORHttpSettings {
  long connectTimeoutMs = 10000;
  long totalTimeoutMs = 60000;
  // An exchange slower than lowSpeedBytes per second for lowSpeedSeconds is ended.
  long lowSpeedBytes = 1;
  long lowSpeedSeconds = 30;
  // A CA bundle for TLS peers; empty means the system's.
  std::string caBundle;
  // A Netscape-format cookie file loaded into every thread's session.
  std::string cookieFile;

  static QORHttpSettings Get();
  static void Set(const QORHttpSettings& settings);
};

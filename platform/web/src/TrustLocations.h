// Where the CA certificates that TLS peers are checked against come from: the settings, else
// the environment as the curl tool reads it (CURL_CA_BUNDLE, else SSL_CERT_FILE and
// SSL_CERT_DIR), else the system's that libcurl was built with.
#pragma once

#include <string>

#include "QORHttpSettings.h"

namespace qor::http {

struct TrustLocations {
  // Empty: libcurl's own.
  std::string bundle;
  std::string directory;
};

TrustLocations ChooseTrust(const QORHttpSettings& settings);

}  // namespace qor::http

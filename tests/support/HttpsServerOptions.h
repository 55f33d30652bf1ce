// A mock server's options for https with the material's server certificate.
#pragma once

#include "MockPlmServer.h"
#include "TlsMaterial.h"

inline mockplm::Options HttpsServerOptions(const TlsMaterial& tls) {
  mockplm::Options options;
  options.certFile = tls.File("server.pem");
  options.keyFile = tls.File("server.key");
  return options;
}

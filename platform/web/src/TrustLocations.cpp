#include "TrustLocations.h"

#include "QORGetEnv.h"

namespace qor::http {

namespace {

std::string Variable(const char* name) {
  const char* value = QORGetEnv(name);
  return value != nullptr ? value : "";
}

}  // namespace

TrustLocations ChooseTrust(const QORHttpSettings& settings) {
  // A setting names the whole trust: the environment then adds nothing.
  if (!settings.caBundle.empty() || !settings.caDirectory.empty())
    return {settings.caBundle, settings.caDirectory};
  if (std::string bundle = Variable("CURL_CA_BUNDLE"); !bundle.empty()) return {std::move(bundle), ""};
  return {Variable("SSL_CERT_FILE"), Variable("SSL_CERT_DIR")};
}

}  // namespace qor::http

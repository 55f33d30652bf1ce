#include "HttpVersions.h"

#include <curl/curl.h>

namespace qor::http {

long CurlHttpVersion(QORHttpVersion version) {
  switch (version) {
    case QORHttpVersion::kHttp11:
      return CURL_HTTP_VERSION_1_1;
    case QORHttpVersion::kHttp2PriorKnowledge:
      return CURL_HTTP_VERSION_2_PRIOR_KNOWLEDGE;
    case QORHttpVersion::kNegotiate:
      break;
  }
  return CURL_HTTP_VERSION_2TLS;
}

std::string VersionName(long curlVersion) {
  switch (curlVersion) {
    case CURL_HTTP_VERSION_1_0:
      return "HTTP/1.0";
    case CURL_HTTP_VERSION_1_1:
      return "HTTP/1.1";
    case CURL_HTTP_VERSION_2_0:
      return "HTTP/2";
    case CURL_HTTP_VERSION_3:
      return "HTTP/3";
    default:
      return {};
  }
}

}  // namespace qor::http

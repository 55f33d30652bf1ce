// The HTTP versions as the settings name them and as libcurl does.
#pragma once

#include <string>

#include "QORHttpSettings.h"

namespace qor::http {

// What CURLOPT_HTTP_VERSION takes for `version`.
long CurlHttpVersion(QORHttpVersion version);

// "HTTP/1.1", "HTTP/2" for what CURLINFO_HTTP_VERSION answers; empty for none.
std::string VersionName(long curlVersion);

}  // namespace qor::http

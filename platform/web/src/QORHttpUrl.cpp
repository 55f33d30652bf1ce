#include "QORHttpUrl.h"

#include "CurlHandles.h"

namespace {

using qor::http::CurlText;
using qor::http::CurlUrl;

// One part; false only when the URL has no such part.
bool GetPart(CURLU* url, CURLUPart part, std::string& text) {
  char* raw = nullptr;
  const CURLUcode code = curl_url_get(url, part, &raw, 0);
  const CurlText owned(raw);
  text = code == CURLUE_OK && raw != nullptr ? raw : "";
  return code == CURLUE_OK;
}

}  // namespace

bool QORHttpSplitUrl(const char* url, QORHttpUrlParts& parts) {
  parts = QORHttpUrlParts{};
  if (url == nullptr) return false;
  const CurlUrl parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url, 0) != CURLUE_OK) return false;
  if (!GetPart(parsed.get(), CURLUPART_SCHEME, parts.scheme)) return false;
  if (!GetPart(parsed.get(), CURLUPART_HOST, parts.host)) return false;
  // A URL without a port is whole; its port stays empty.
  (void)GetPart(parsed.get(), CURLUPART_PORT, parts.port);
  return true;
}

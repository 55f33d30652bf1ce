#include "QORHttpSessionCookies.h"

#include <curl/curl.h>

#include <string_view>

#include "CurlHandles.h"
#include "CurlSession.h"

namespace {

// A line of the list is a Netscape cookie-file line: seven fields, the value last.
constexpr std::size_t kValueField = 6;

std::string_view ValueOf(std::string_view line) {
  for (std::size_t field = 0; field < kValueField; ++field) {
    const auto tab = line.find('\t');
    if (tab == std::string_view::npos) return {};
    line.remove_prefix(tab + 1);
  }
  return line;
}

}  // namespace

bool QORHttpSessionCookieValues(std::vector<std::string>& values) {
  values.clear();
  CURLSH* const share = qor::http::CurlSession::ForThisThread().Share();
  if (share == nullptr) return false;
  // A handle on the session's share sees the share's cookies.
  const qor::http::CurlEasy easy(curl_easy_init());
  if (!easy || curl_easy_setopt(easy.get(), CURLOPT_SHARE, share) != CURLE_OK) return false;
  curl_slist* list = nullptr;
  if (curl_easy_getinfo(easy.get(), CURLINFO_COOKIELIST, &list) != CURLE_OK) return false;
  const qor::http::CurlSlist cookies(list);
  for (const curl_slist* line = cookies.get(); line != nullptr; line = line->next) {
    const std::string_view value = ValueOf(line->data);
    if (!value.empty()) values.emplace_back(value);
  }
  return true;
}

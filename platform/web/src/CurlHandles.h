// Owning holders for libcurl handles, and a setter that checks every easy option.
#pragma once

#include <curl/curl.h>

#include <memory>

namespace qor::http {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ShareDeleter {
  void operator()(CURLSH* share) const { curl_share_cleanup(share); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
  void operator()(char* text) const { curl_free(text); }
};

using CurlEasy = std::unique_ptr<CURL, EasyDeleter>;
using CurlShare = std::unique_ptr<CURLSH, ShareDeleter>;
using CurlSlist = std::unique_ptr<curl_slist, SlistDeleter>;
using CurlUrl = std::unique_ptr<CURLU, UrlDeleter>;
// Text that libcurl allocated.
using CurlText = std::unique_ptr<char, TextDeleter>;

// Sets options one after the other; the first failure sticks and later options are skipped,
// so a chain of Set calls is checked by a single look at Result().
class EasyOptions {
 public:
  explicit EasyOptions(CURL* easy) : m_easy(easy) {}

  template <typename T>
  EasyOptions& Set(CURLoption option, T value) {
    if (m_result == CURLE_OK) m_result = curl_easy_setopt(m_easy, option, value);
    return *this;
  }

  [[nodiscard]] CURLcode Result() const { return m_result; }

 private:
  CURL* m_easy;
  CURLcode m_result = CURLE_OK;
};

// Appends one line; on failure the list is left as it was.
[[nodiscard]] inline bool AppendLine(CurlSlist& list, const char* line) {
  curl_slist* head = curl_slist_append(list.get(), line);
  if (head == nullptr) return false;
  // The old head, if any, is now part of the list that starts at `head`.
  static_cast<void>(list.release());
  list.reset(head);
  return true;
}

}  // namespace qor::http

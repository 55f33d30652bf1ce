/*
 * Runs a version-graph exchange over one libcurl handle: Run fetches a CSRF token with a GET,
 * returns it in a header of the POST, and parses the answer as JSON. Both requests go through
 * Perform, which empties and refills m_answer, so a successful run leaves the POST's answer there.
 * The cookies the handle keeps tie the two requests together, so the GET must come first.
 */
#include "BareExchange.h"

#include "QORHvkWireFormat.h"

namespace qorbench {

namespace {

size_t Append(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// A header list freed on every path.
class Headers {
 public:
  Headers() = default;
  ~Headers() { curl_slist_free_all(m_list); }
  Headers(const Headers&) = delete;
  Headers& operator=(const Headers&) = delete;
  bool Add(const std::string& line) {
    // On failure curl_slist_append returns null and leaves the old list as it was, so m_list
    // changes only after the check; otherwise the destructor could not free it.
    curl_slist* grown = curl_slist_append(m_list, line.c_str());
    if (grown == nullptr) return false;
    m_list = grown;
    return true;
  }
  curl_slist* get() const { return m_list; }

 private:
  curl_slist* m_list = nullptr;
};

}  // namespace

BareExchange::BareExchange(std::string applicationUrl, std::string securityContext)
    : m_applicationUrl(std::move(applicationUrl)),
      m_securityContext(std::move(securityContext)),
      m_curl(curl_easy_init()) {
  if (m_curl == nullptr) return;
  // The session cookie of the GET must travel with the POST.
  curl_easy_setopt(m_curl, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &Append);
  // The handle keeps this address, so the object must stay where it was built.
  curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &m_answer);
}

BareExchange::~BareExchange() {
  if (m_curl != nullptr) curl_easy_cleanup(m_curl);
}

void BareExchange::AcceptEveryCoding() {
  if (m_curl != nullptr) curl_easy_setopt(m_curl, CURLOPT_ACCEPT_ENCODING, "");
}

bool BareExchange::Perform() {
  m_answer.clear();
  long status = 0;
  return curl_easy_perform(m_curl) == CURLE_OK &&
         curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
}

bool BareExchange::FetchToken(std::string& token) {
  Headers headers;
  if (!headers.Add("Cache-control: no-cache")) return false;
  const std::string url = m_applicationUrl + qorwire::kCsrfPath;
  curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
  // After an earlier run the handle is still set to POST, so the method has to be put back.
  curl_easy_setopt(m_curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, headers.get());
  if (!Perform()) return false;
  std::string_view value;
  if (m_parser.parse(m_answer)["csrf"]["value"].get_string().get(value) != simdjson::SUCCESS) return false;
  token.assign(value);
  return true;
}

bool BareExchange::Post(const std::string& body, const std::string& token) {
  Headers headers;
  // The bare "Expect:" removes that header, so libcurl does not hold back a large body waiting for
  // a 100 Continue.
  if (!headers.Add("Accept: application/json") || !headers.Add("Content-Type: application/json") ||
      !headers.Add(std::string(qorwire::kCsrfTokenHeader) + ": " + token) ||
      !headers.Add(std::string(qorwire::kSecurityContextHeader) + ": " + m_securityContext) ||
      !headers.Add("Expect:"))
    return false;
  const std::string url = m_applicationUrl + qorwire::VersionGraphTarget();
  curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  // libcurl does not copy the body, which must live until Perform returns; this option also makes
  // the request a POST.
  curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, body.data());
  return Perform();
}

bool BareExchange::Run(const std::string& body, bool freshMemory) {
  if (m_curl == nullptr) return false;
  if (freshMemory) {
    // clear() would keep the capacity; swapping with an empty temporary gives it up.
    std::string().swap(m_answer);
    m_parser = simdjson::dom::parser();
  }
  std::string token;
  if (!FetchToken(token) || !Post(body, token)) return false;
  simdjson::dom::element root;
  return m_parser.parse(m_answer).get(root) == simdjson::SUCCESS;
}

}  // namespace qorbench

#include "HttpExchange.h"

#include <cctype>

#include "CurlHandles.h"
#include "CurlSession.h"
#include "QORNoThrow.h"
#include "ExchangeWatch.h"

namespace qor::http {

namespace {

// An announced body larger than this is not reserved up front; it still may arrive.
constexpr std::size_t kMaxReserve = std::size_t{64} << 20;

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* result = static_cast<ExchangeResult*>(user);
  const size_t bytes = size * count;
  // A short count makes libcurl end the transfer with an error.
  return result->body.Append(data, bytes) ? bytes : 0;
}

// Room for the body a "Content-Length" line announces, so that it arrives without growing.
void ReserveAnnounced(std::string_view line, BodyBuffer& body) {
  constexpr std::string_view kName = "content-length:";
  if (line.size() <= kName.size()) return;
  for (std::size_t i = 0; i < kName.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != kName[i]) return;
  }
  std::size_t length = 0;
  for (const char c : line.substr(kName.size())) {
    if (c == ' ' || c == '\t') continue;
    if (c < '0' || c > '9' || length > kMaxReserve) return;
    length = length * 10 + static_cast<std::size_t>(c - '0');
  }
  if (length <= kMaxReserve) (void)body.Reserve(length);
}

std::string ReasonPhrase(std::string_view statusLine) {
  // "HTTP/1.1 404 Not Found": the text after the code, which a server may leave out.
  const auto afterVersion = statusLine.find(' ');
  if (afterVersion == std::string_view::npos) return {};
  const auto afterCode = statusLine.find(' ', afterVersion + 1);
  if (afterCode == std::string_view::npos) return {};
  return std::string(statusLine.substr(afterCode + 1));
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* result = static_cast<ExchangeResult*>(user);
  const size_t bytes = size * count;
  std::string_view line(data, bytes);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // Nothing may be thrown through libcurl: a line that finds no memory ends the transfer.
  return QORNoThrow(size_t{0}, size_t{0}, [&] {
    // Each status line opens a new block (an interim answer, a proxy's CONNECT answer).
    if (line.starts_with("HTTP/")) {
      result->headerLines.clear();
      result->statusText = ReasonPhrase(line);
    }
    result->headerLines.emplace_back(line);
    ReserveAnnounced(line, result->body);
    return bytes;
  });
}

[[nodiscard]] bool BuildHeaderList(const RequestHeaders& headers, CurlSlist& list) {
  for (const HeaderField& field : headers.Fields()) {
    // "Name:" would tell libcurl to drop the header; "Name;" sends it with no value.
    const std::string line = field.value.empty() ? field.name + ";" : field.name + ": " + field.value;
    if (!AppendLine(list, line.c_str())) return false;
  }
  // The body goes at once, not after a 100-continue round trip, and is not form data
  // unless the caller says so.
  if (!headers.Has("Expect") && !AppendLine(list, "Expect:")) return false;
  if (!headers.Has("Content-Type") && !AppendLine(list, "Content-Type:")) return false;
  return true;
}

void SetMethod(EasyOptions& options, const std::string& method, const std::string* body) {
  if (body != nullptr) {
    options.Set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()))
        .Set(CURLOPT_POSTFIELDS, body->data());
    if (method != "POST") options.Set(CURLOPT_CUSTOMREQUEST, method.c_str());
    return;
  }
  if (method == "GET") {
    options.Set(CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    options.Set(CURLOPT_NOBODY, 1L);
  } else if (method == "POST") {
    options.Set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0}).Set(CURLOPT_POSTFIELDS, "");
  } else {
    options.Set(CURLOPT_CUSTOMREQUEST, method.c_str());
  }
}

[[nodiscard]] CURLcode SetOptions(CURL* easy, CurlSession& session, const ExchangeRequest& request,
                                  const QORHttpSettings& settings, const curl_slist* headers,
                                  ExchangeResult& result) {
  EasyOptions options(easy);
  options.Set(CURLOPT_URL, request.url.c_str())
      .Set(CURLOPT_PROTOCOLS_STR, "http,https")
      .Set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https")
      .Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1))
      // Timeouts without SIGALRM: the platform has many threads.
      .Set(CURLOPT_NOSIGNAL, 1L)
      .Set(CURLOPT_SHARE, session.Share())
      .Set(CURLOPT_COOKIEFILE, session.CookieSource(settings.cookieFile))
      .Set(CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs)
      .Set(CURLOPT_TIMEOUT_MS, settings.totalTimeoutMs)
      .Set(CURLOPT_LOW_SPEED_LIMIT, settings.lowSpeedBytes)
      .Set(CURLOPT_LOW_SPEED_TIME, settings.lowSpeedSeconds)
      .Set(CURLOPT_SSL_VERIFYPEER, 1L)
      .Set(CURLOPT_SSL_VERIFYHOST, 2L)
      .Set(CURLOPT_HTTPHEADER, headers)
      .Set(CURLOPT_WRITEFUNCTION, &OnBody)
      .Set(CURLOPT_WRITEDATA, &result)
      .Set(CURLOPT_HEADERFUNCTION, &OnHeader)
      .Set(CURLOPT_HEADERDATA, &result);
  if (!settings.caBundle.empty()) options.Set(CURLOPT_CAINFO, settings.caBundle.c_str());
  SetMethod(options, request.method, request.body);
  return options.Result();
}

}  // namespace

ExchangeResult PerformExchange(const ExchangeRequest& request, const QORHttpSettings& settings) {
  ExchangeResult result;
  CurlSession& session = CurlSession::ForThisThread();
  if (session.Share() == nullptr) return result;
  // The list outlives the handle that points to it.
  CurlSlist headers;
  if (!BuildHeaderList(request.headers, headers)) return result;
  CurlEasy easy(curl_easy_init());
  if (!easy) return result;
  if (SetOptions(easy.get(), session, request, settings, headers.get(), result) != CURLE_OK) return result;
  ExchangeWatch watch(request, result);
  if (watch.Attach(easy.get()) != CURLE_OK) return result;

  result.completed = curl_easy_perform(easy.get()) == CURLE_OK;
  watch.Finish(easy.get());
  long code = 0;
  if (curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &code) == CURLE_OK) result.statusCode = code;
  long opened = 0;
  if (curl_easy_getinfo(easy.get(), CURLINFO_NUM_CONNECTS, &opened) == CURLE_OK) session.CountConnections(opened);
  return result;
}

}  // namespace qor::http

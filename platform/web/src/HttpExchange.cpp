#include "HttpExchange.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "CurlHandles.h"
#include "CurlSession.h"
#include "QORAsciiCase.h"
#include "QORNoThrow.h"
#include "ExchangeWatch.h"
#include "LoopbackHost.h"

namespace qor::http {

namespace {

// An announced body larger than this is not reserved up front; it still may arrive.
constexpr std::size_t kMaxReserve = std::size_t{64} << 20;

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* result = static_cast<ExchangeResult*>(user);
  const size_t bytes = size * count;
  // A short count makes libcurl end the transfer with an error at once, so nothing past the
  // limit is read or kept. libcurl hands decoded bytes over in small pieces, so a compressed
  // answer stops at the limit too.
  if (bytes > result->answerLimit - result->body.size()) {
    result->answerTooLarge = true;
    return 0;
  }
  return result->body.Append(data, bytes, result->answerLimit) ? bytes : 0;
}

// Room for the body a "Content-Length" line announces, so that it arrives without growing;
// never more than the body may hold.
void ReserveAnnounced(std::string_view line, BodyBuffer& body, std::size_t limit) {
  constexpr std::string_view kName = "content-length:";
  if (line.size() <= kName.size() || !QOREqualsIgnoringAsciiCase(line.substr(0, kName.size()), kName)) return;
  std::size_t length = 0;
  for (const char c : line.substr(kName.size())) {
    if (c == ' ' || c == '\t') continue;
    if (c < '0' || c > '9' || length > kMaxReserve) return;
    length = length * 10 + static_cast<std::size_t>(c - '0');
  }
  if (length <= kMaxReserve) (void)body.Reserve(std::min(length, limit));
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
    ReserveAnnounced(line, result->body, result->answerLimit);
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
                                  char* errorBuffer, ExchangeResult& result) {
  EasyOptions options(easy);
  options.Set(CURLOPT_URL, request.url.c_str())
      .Set(CURLOPT_ERRORBUFFER, errorBuffer)
      // Every coding libcurl decodes; the body is handed on decoded.
      .Set(CURLOPT_ACCEPT_ENCODING, "")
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
  // A proxy from the environment would see loopback traffic, and could not reach this
  // machine's servers anyway. No redirect is followed, so "*" covers exactly this host.
  if (IsLoopbackUrl(request.url.c_str())) options.Set(CURLOPT_NOPROXY, "*");
  SetMethod(options, request.method, request.body);
  return options.Result();
}

// The transport's own words for a failed transfer, or the limit's when it stopped the reading.
std::string FailureCause(CURL* easy, CURLcode code, const char* errorBuffer, const ExchangeResult& result) {
  if (result.answerTooLarge) {
    return "the answer passed the limit of " + std::to_string(result.answerLimit) + " bytes";
  }
  std::string cause = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
  while (!cause.empty() && std::isspace(static_cast<unsigned char>(cause.back()))) cause.pop_back();
  // libcurl says only that it could not connect; the system says why.
  long osError = 0;
  if (code != CURLE_COULDNT_CONNECT || curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError) != CURLE_OK ||
      osError == 0)
    return cause;
  const std::string why = std::generic_category().message(static_cast<int>(osError));
  return cause.find(why) == std::string::npos ? cause + " (" + why + ")" : cause;
}

}  // namespace

ExchangeResult PerformExchange(const ExchangeRequest& request, const QORHttpSettings& settings) {
  ExchangeResult result;
  result.answerLimit = request.maxAnswerBytes;
  result.body = BodyBuffer(request.spareAnswerBytes);
  result.error = "the HTTP client cannot be set up";
  CurlSession& session = CurlSession::ForThisThread();
  if (session.Share() == nullptr) return result;
  // The list outlives the handle that points to it.
  CurlSlist headers;
  if (!BuildHeaderList(request.headers, headers)) return result;
  CurlEasy easy(curl_easy_init());
  if (!easy) return result;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  if (SetOptions(easy.get(), session, request, settings, headers.get(), errorBuffer, result) != CURLE_OK)
    return result;
  ExchangeWatch watch(request, result);
  if (watch.Attach(easy.get()) != CURLE_OK) return result;

  const CURLcode code = curl_easy_perform(easy.get());
  result.completed = code == CURLE_OK;
  watch.Finish(easy.get());
  result.error = result.completed ? std::string() : FailureCause(easy.get(), code, errorBuffer, result);
  // A broken answer is never handed out, so its bytes go at once: no observer copies them.
  if (!result.completed) result.body = BodyBuffer();
  long status = 0;
  if (curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) result.statusCode = status;
  long opened = 0;
  if (curl_easy_getinfo(easy.get(), CURLINFO_NUM_CONNECTS, &opened) == CURLE_OK) session.CountConnections(opened);
  return result;
}

}  // namespace qor::http

#include "HttpExchange.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "CurlHandles.h"
#include "CurlSession.h"
#include "ExchangeWatch.h"
#include "HeaderReading.h"
#include "HttpVersions.h"
#include "ProxyChoice.h"
#include "TlsFacts.h"
#include "TransferFailure.h"
#include "TrustLocations.h"

namespace qor::http {

namespace {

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

// Each time the request goes out on a connection; more than once when libcurl sent it again
// on a fresh one because the server had closed a kept one.
int OnRequestReady(void* user, char*, char*, int, int) {
  ++*static_cast<int*>(user);
  return CURL_PREREQFUNC_OK;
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

// What one transfer's callbacks write to, beside the result.
struct TransferState {
  HeaderContext& headerContext;
  const ProxyChoice& proxy;
  const TrustLocations& trust;
  char* errorBuffer;
  int& attempts;
};

[[nodiscard]] CURLcode SetOptions(CURL* easy, CurlSession& session, const ExchangeRequest& request,
                                  const QORHttpSettings& settings, const curl_slist* headers,
                                  const TransferState& state, ExchangeResult& result) {
  EasyOptions options(easy);
  options.Set(CURLOPT_URL, request.url.c_str())
      .Set(CURLOPT_ERRORBUFFER, state.errorBuffer)
      // Every coding libcurl decodes; the body is handed on decoded.
      .Set(CURLOPT_ACCEPT_ENCODING, "")
      .Set(CURLOPT_PROTOCOLS_STR, "http,https")
      .Set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https")
      .Set(CURLOPT_HTTP_VERSION, CurlHttpVersion(settings.httpVersion))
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
      .Set(CURLOPT_HEADERFUNCTION, &OnHeaderLine)
      .Set(CURLOPT_HEADERDATA, &state.headerContext)
      .Set(CURLOPT_PREREQFUNCTION, &OnRequestReady)
      .Set(CURLOPT_PREREQDATA, &state.attempts)
      // Decided already, so libcurl reads no proxy variable of its own: "" is direct.
      .Set(CURLOPT_PROXY, state.proxy.proxy.c_str())
      .Set(CURLOPT_NOPROXY, "");
  if (!settings.userAgent.empty()) options.Set(CURLOPT_USERAGENT, settings.userAgent.c_str());
  if (!state.trust.bundle.empty()) options.Set(CURLOPT_CAINFO, state.trust.bundle.c_str());
  if (!state.trust.directory.empty()) options.Set(CURLOPT_CAPATH, state.trust.directory.c_str());
  SetMethod(options, request.method, request.body);
  if (options.Result() != CURLE_OK) return options.Result();
  // A libcurl without TLS has no handshake to watch.
  if (const CURLcode code = TlsHandshakeWatch::Attach(easy); code != CURLE_OK && code != CURLE_NOT_BUILT_IN)
    return code;
  return options.Result();
}

// The transport's own words for a failed transfer, or the limit's when it stopped the reading.
std::string FailureCause(CURL* easy, CURLcode code, const char* errorBuffer, const HeaderContext& context) {
  const ExchangeResult& result = context.result;
  if (context.announcedTooLarge) {
    return "the answer passed the limit of " + std::to_string(result.answerLimit) + " bytes: it announced " +
           std::to_string(context.headers.announcedLength) + " bytes, of which none was read";
  }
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

namespace {

long LongInfo(CURL* easy, CURLINFO info) {
  long value = 0;
  return curl_easy_getinfo(easy, info, &value) == CURLE_OK ? value : 0;
}

// "127.0.0.1:8080", "[::1]:8080"; empty when no connection was made.
std::string RemoteAddress(CURL* easy) {
  const char* ip = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &ip) != CURLE_OK || ip == nullptr || *ip == '\0') return {};
  const std::string host = std::string_view(ip).find(':') != std::string_view::npos ? "[" + std::string(ip) + "]" : ip;
  return host + ":" + std::to_string(LongInfo(easy, CURLINFO_PRIMARY_PORT));
}

// The facts of the transfer that libcurl and the header block tell, once it ended.
void KeepFacts(CURL* easy, CURLcode code, const TransferState& state, const QORHttpSettings& settings,
               ExchangeResult& result) {
  result.statusCode = LongInfo(easy, CURLINFO_RESPONSE_CODE);
  // A CONNECT the proxy refused is the only answer there is.
  if (result.statusCode == 0) result.statusCode = LongInfo(easy, CURLINFO_HTTP_CONNECTCODE);
  if (result.statusCode != 0) result.httpVersion = VersionName(LongInfo(easy, CURLINFO_HTTP_VERSION));
  result.remoteAddress = RemoteAddress(easy);
  result.connectionsOpened = LongInfo(easy, CURLINFO_NUM_CONNECTS);
  result.resends = std::max(0, state.attempts - 1);
  result.proxy = state.proxy.shown;
  result.proxySkipped = state.proxy.skipped;
  AnswerHeaders& headers = state.headerContext.headers;
  result.contentType = std::move(headers.contentType);
  result.location = std::move(headers.location);
  result.authenticateSchemes = std::move(headers.authenticateSchemes);
  ClassifyFailure(easy,
                  {.code = code,
                   .settings = settings,
                   .proxied = !state.proxy.proxy.empty(),
                   .requestSent = state.attempts > 0,
                   .answerNotHttp1 = std::string_view(state.errorBuffer).find("HTTP/0.9") != std::string_view::npos,
                   .announcedTooLarge = state.headerContext.announcedTooLarge},
                  result);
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
  HeaderContext headerContext{easy.get(), result, request.method == "HEAD"};
  const ProxyChoice proxy = ChooseProxy(request.url, settings);
  const TrustLocations trust = ChooseTrust(settings);
  int attempts = 0;
  const TransferState state{headerContext, proxy, trust, errorBuffer, attempts};
  if (SetOptions(easy.get(), session, request, settings, headers.get(), state, result) != CURLE_OK) return result;
  ExchangeWatch watch(request, result);
  if (watch.Attach(easy.get()) != CURLE_OK) return result;

  CURLcode code = CURLE_OK;
  {
    TlsHandshakeWatch handshakes(result.tls);
    code = curl_easy_perform(easy.get());
  }
  result.completed = code == CURLE_OK;
  watch.Finish(easy.get());
  result.error = result.completed ? std::string() : FailureCause(easy.get(), code, errorBuffer, headerContext);
  // A broken answer is never handed out, so its bytes go at once: no observer copies them.
  if (!result.completed) result.body = BodyBuffer();
  KeepFacts(easy.get(), code, state, settings, result);
  session.CountConnections(result.connectionsOpened);
  return result;
}

}  // namespace qor::http

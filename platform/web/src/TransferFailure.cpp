#include "TransferFailure.h"

namespace qor::http {

namespace {

curl_off_t Microseconds(CURL* easy, CURLINFO info) {
  curl_off_t value = 0;
  return curl_easy_getinfo(easy, info, &value) == CURLE_OK ? value : 0;
}

long LongInfo(CURL* easy, CURLINFO info) {
  long value = 0;
  return curl_easy_getinfo(easy, info, &value) == CURLE_OK ? value : 0;
}

// libcurl names one code for all three bounds; the timings tell which one it was.
QORHttpFailure WhichTimeout(CURL* easy, const FailureContext& context) {
  const curl_off_t elapsedMs = Microseconds(easy, CURLINFO_TOTAL_TIME_T) / 1000;
  // The timer fires at the bound, never before; a few milliseconds of slack for rounding.
  constexpr curl_off_t kSlackMs = 5;
  const long totalMs = context.settings.totalTimeoutMs;
  if (totalMs > 0 && elapsedMs + kSlackMs >= totalMs) return QORHttpFailure::kTotalTimeout;
  // A kept connection has no connect time of its own, so the request's going out tells.
  return context.requestSent ? QORHttpFailure::kIdleTimeout : QORHttpFailure::kConnectTimeout;
}

QORHttpFailure Kind(CURL* easy, const FailureContext& context) {
  switch (context.code) {
    case CURLE_OK:
      return QORHttpFailure::kNone;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return QORHttpFailure::kResolve;
    case CURLE_COULDNT_CONNECT:
      return QORHttpFailure::kConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return WhichTimeout(easy, context);
    case CURLE_PEER_FAILED_VERIFICATION:
      return QORHttpFailure::kCertificate;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
      return QORHttpFailure::kTls;
    case CURLE_GOT_NOTHING:
      return QORHttpFailure::kEmptyReply;
    case CURLE_UNSUPPORTED_PROTOCOL:
      // Only the URL's scheme or the answer's first bytes can be unsupported, and the
      // scheme was checked: an HTTP/2-only server answered HTTP/1.1 with its own frames.
      return context.answerNotHttp1 ? QORHttpFailure::kEmptyReply : QORHttpFailure::kOther;
    default:
      return QORHttpFailure::kOther;
  }
}

// Only a proxy is there to fail: its name, its connection, its CONNECT answer, its 407.
bool AtProxy(CURL* easy, const FailureContext& context, QORHttpFailure failure, long status) {
  if (!context.proxied) return false;
  if (context.code == CURLE_COULDNT_RESOLVE_PROXY || context.code == CURLE_PROXY) return true;
  if (status == 407 || LongInfo(easy, CURLINFO_HTTP_CONNECTCODE) >= 300) return true;
  // Until the request went out the connection was the proxy's: refused, or not made in time.
  return !context.requestSent &&
         (failure == QORHttpFailure::kConnect || failure == QORHttpFailure::kConnectTimeout);
}

}  // namespace

void ClassifyFailure(CURL* easy, const FailureContext& context, QORHttpTransfer& transfer) {
  transfer.failure = Kind(easy, context);
  // The limit stops the reading with a write error of its own making.
  if (transfer.answerTooLarge)
    transfer.failure = context.announcedTooLarge ? QORHttpFailure::kAnnouncedTooLarge : QORHttpFailure::kAnswerTooLarge;
  transfer.failedAtProxy = AtProxy(easy, context, transfer.failure, transfer.statusCode);
}

}  // namespace qor::http

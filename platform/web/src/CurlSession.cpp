/*
 * Builds one libcurl share per thread on first use, after a process-wide setup that runs once and
 * whose failure leaves every later session without a share.
 */
#include "CurlSession.h"

#include <memory>
#include <mutex>

namespace qor::http {

namespace {

bool GlobalInitDone() {
  static std::once_flag once;
  static bool ok = false;
  // curl_global_init is not thread-safe on its own; every session passes here first.
  std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ok;
}

// All or nothing: if one kind of data cannot be shared, the half-configured share is freed and the
// caller gets null.
CurlShare MakeShare() {
  if (!GlobalInitDone()) return nullptr;
  CurlShare share(curl_share_init());
  if (!share) return nullptr;
  for (const curl_lock_data data : {CURL_LOCK_DATA_COOKIE, CURL_LOCK_DATA_DNS,
                                    CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_CONNECT}) {
    if (curl_share_setopt(share.get(), CURLSHOPT_SHARE, data) != CURLSHE_OK) return nullptr;
  }
  return share;
}

thread_local std::unique_ptr<CurlSession> t_session;

}  // namespace

CurlSession::CurlSession() : m_share(MakeShare()) {}

CurlSession& CurlSession::ForThisThread() {
  if (!t_session) t_session = std::make_unique<CurlSession>();
  return *t_session;
}

void CurlSession::ResetThisThread() { t_session.reset(); }

long CurlSession::ConnectionsOpenedOnThisThread() {
  return t_session ? t_session->m_connectionsOpened : 0;
}

// Remembers only the latest file: naming a, a gives the name and then "", but a, b, a gives a name
// each time. The pointer lasts until another file is named.
const char* CurlSession::CookieSource(const std::string& cookieFile) {
  if (cookieFile.empty() || cookieFile == m_loadedCookieFile) return "";
  m_loadedCookieFile = cookieFile;
  return m_loadedCookieFile.c_str();
}

}  // namespace qor::http

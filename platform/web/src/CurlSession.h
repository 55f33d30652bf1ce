// The session that the HTTP clients of one thread share: one libcurl share object holding
// cookies, DNS, TLS sessions and the connection cache. Only its own thread touches it, so
// the share needs no lock callbacks.
#pragma once

#include <curl/curl.h>

#include <string>

#include "CurlHandles.h"

namespace qor::http {

class CurlSession {
 public:
  // This thread's session, made on first use. Its Share() is null when libcurl could not
  // be set up; exchanges then fail.
  static CurlSession& ForThisThread();
  // Drops this thread's session (closing its connections); the next use makes a new one.
  static void ResetThisThread();
  // Connections opened by this thread's session; 0 when there is none.
  static long ConnectionsOpenedOnThisThread();

  CurlSession();
  CurlSession(const CurlSession&) = delete;
  CurlSession& operator=(const CurlSession&) = delete;

  CURLSH* Share() const { return m_share.get(); }
  void CountConnections(long opened) { m_connectionsOpened += opened; }
  // What to give CURLOPT_COOKIEFILE: the cookie file the first time this session sees
  // it, "" afterwards (the engine stays on; reloading would undo the session's changes).
  const char* CookieSource(const std::string& cookieFile);

 private:
  CurlShare m_share;
  long m_connectionsOpened = 0;
  std::string m_loadedCookieFile;
};

}  // namespace qor::http

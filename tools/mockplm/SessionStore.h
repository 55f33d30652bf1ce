// The server's sessions: each has an id (sent as a cookie) and the one CSRF token that is
// valid for it right now. Thread-safe.
#pragma once

#include <map>
#include <mutex>
#include <random>
#include <string>
#include <string_view>

namespace mockplm {

inline constexpr std::string_view kSessionCookie = "JSESSIONID";

// The value of the session cookie in a Cookie header, or empty.
std::string SessionIdFromCookies(std::string_view cookieHeader);

class SessionStore {
 public:
  struct Grant {
    std::string sessionId;
    std::string token;
  };

  SessionStore();

  // Gives the named session a fresh token, or opens a new session when the id is unknown.
  Grant Open(const std::string& sessionId);
  // Whether `token` is the current token of that session.
  bool Accepts(const std::string& sessionId, const std::string& token) const;
  std::string LastToken() const;

 private:
  std::string RandomHex();

  mutable std::mutex m_mutex;
  std::mt19937_64 m_random;
  std::map<std::string, std::string> m_tokenOf;
  std::string m_lastToken;
};

}  // namespace mockplm

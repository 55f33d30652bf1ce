// The server's sessions: each has an id (sent as a cookie) and the one CSRF token that is
// valid for it right now. At most a set number are kept: a new one drops the oldest.
// Thread-safe.
#pragma once

#include <cstddef>
#include <deque>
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

  explicit SessionStore(std::size_t maxSessions);

  // Gives the named session a fresh token, or opens a new session when the id is unknown,
  // dropping the oldest session when the store is full.
  Grant Open(const std::string& sessionId);
  // Whether `token` is the current token of that session.
  bool Accepts(const std::string& sessionId, const std::string& token) const;
  std::string LastToken() const;

 private:
  std::string RandomHex();

  const std::size_t m_maxSessions;
  mutable std::mutex m_mutex;
  std::mt19937_64 m_random;
  std::map<std::string, std::string> m_tokenOf;
  // Session ids, oldest first.
  std::deque<std::string> m_opened;
  std::string m_lastToken;
};

}  // namespace mockplm

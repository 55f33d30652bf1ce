/*
 * Issues session ids with their CSRF tokens and checks them later. Open stores the token that
 * Accepts compares, so a token holds at most until the next Open of its session. The map, queue,
 * generator and last token share one mutex, held throughout Open, Accepts and LastToken.
 */
#include "SessionStore.h"

#include <algorithm>
#include <cstdio>

namespace mockplm {

std::string SessionIdFromCookies(std::string_view cookieHeader) {
  while (!cookieHeader.empty()) {
    const auto end = cookieHeader.find(';');
    std::string_view pair = cookieHeader.substr(0, end);
    // Cutting the pair off before looking at it lets the loop end on empty pairs too, as in ";;".
    cookieHeader = end == std::string_view::npos ? std::string_view() : cookieHeader.substr(end + 1);
    while (pair.starts_with(' ')) pair.remove_prefix(1);
    const auto equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == kSessionCookie) {
      return std::string(pair.substr(equals + 1));
    }
  }
  return {};
}

SessionStore::SessionStore(std::size_t maxSessions)
    : m_maxSessions(std::max<std::size_t>(1, maxSessions)), m_random(std::random_device{}()) {}

// Draws from m_random without locking, so the caller must hold m_mutex.
std::string SessionStore::RandomHex() {
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(m_random()),
                static_cast<unsigned long long>(m_random()));
  return text;
}

SessionStore::Grant SessionStore::Open(const std::string& sessionId) {
  std::lock_guard lock(m_mutex);
  Grant grant{sessionId, RandomHex()};
  if (!m_tokenOf.contains(grant.sessionId)) {
    grant.sessionId = RandomHex();
    // m_maxSessions is at least 1, so a full queue has a front to drop.
    if (m_opened.size() >= m_maxSessions) {
      m_tokenOf.erase(m_opened.front());
      m_opened.pop_front();
    }
    m_opened.push_back(grant.sessionId);
  }
  m_tokenOf[grant.sessionId] = grant.token;
  m_lastToken = grant.token;
  return grant;
}

bool SessionStore::Accepts(const std::string& sessionId, const std::string& token) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_tokenOf.find(sessionId);
  return found != m_tokenOf.end() && !token.empty() && found->second == token;
}

std::string SessionStore::LastToken() const {
  std::lock_guard lock(m_mutex);
  return m_lastToken;
}

}  // namespace mockplm

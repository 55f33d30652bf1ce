// The secret values a session has met so far: the security context and CSRF token it
// sent, the token answers handed out, and the values of its cookies. What hvkweb shows of
// an exchange (a header value, a server's message, the start of a body) is held against
// them, whatever a server chose to echo them in. Not thread-safe: its owner locks.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "QORHttpExchange.h"

namespace hvkweb {

// Whether `exchange` is a GET of the CSRF token.
bool IsTokenRequest(const QORHttpExchange& exchange);
// The token that a CSRF answer hands out; empty when it holds none. Reads any view, padded
// for the parser or not.
std::string CsrfTokenIn(std::string_view answer);

class KnownSecrets {
 public:
  // Values shorter than this (a flag such as "1" or "en") are no secret and would turn up
  // in nearly any text.
  static constexpr std::size_t kShortest = 4;

  void Add(std::string_view value);
  // Learns the secrets that `exchange` carried: its sent secret headers and cookies, the
  // cookies set by its answer, and the token of a CSRF answer.
  void LearnFrom(const QORHttpExchange& exchange);
  // The values of this thread's session cookies (those of a cookie file as well).
  void LearnSessionCookies();

  // Whether `text` holds one of the secrets.
  bool AnyIn(std::string_view text) const;
  // `text` with every secret in it replaced by "<redacted>".
  std::string Scrub(std::string_view text) const;
  // The first `bytes` of Scrub(text), a secret that reaches past them replaced too.
  std::string ScrubbedStart(std::string_view text, std::size_t bytes) const;

 private:
  std::set<std::string, std::less<>> m_values;
};

}  // namespace hvkweb

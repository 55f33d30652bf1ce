/*
 * Collects secret values in the set `m_values` and blanks them out of texts. LearnFrom takes them
 * from the header lines of an exchange and from the body of a CSRF answer, LearnSessionCookies
 * from the session. Both hand each value to Add, which alone writes the set. AnyIn, Scrub and
 * ScrubbedStart only read it, so a text is held against what was learned before the call.
 */
#include "KnownSecrets.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "HeaderRedaction.h"
#include "QORHttpSessionCookies.h"
#include "QORHvkWireFormat.h"

namespace hvkweb {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trimmed(std::string_view text) { return TrimmedOf(text, kBlanks); }

// "a=1; b=2" (a Cookie line) or "a=1; Path=/" (a Set-Cookie line, `onlyFirst`): the values,
// with and without their quotes.
template <class Visit>
void CookieValues(std::string_view text, bool onlyFirst, Visit visit) {
  // For "a=1; b=2" the first round visits "1" and leaves " b=2"; the blank then falls into the
  // name part, which is not visited. Without a ';' the pair is the whole rest.
  while (!text.empty()) {
    const std::size_t end = text.find(';');
    const std::string_view pair = text.substr(0, end);
    // Splits at the first '=', so a value that itself ends in '=' stays whole.
    if (const std::size_t equals = pair.find('='); equals != std::string_view::npos) {
      const std::string_view value = Trimmed(pair.substr(equals + 1));
      visit(value);
      // The size check keeps a lone quote from counting as both the opening and the closing one.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') visit(value.substr(1, value.size() - 2));
    }
    if (onlyFirst || end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

bool IsTokenRequest(const QORHttpExchange& exchange) {
  return exchange.method == "GET" && exchange.url.find(qorwire::kCsrfPath) != std::string::npos;
}

std::string CsrfTokenIn(std::string_view answer) {
  // The last argument turns exceptions off: a text that is no JSON gives a discarded value, which
  // is no object, and so an empty token.
  const nlohmann::json root = nlohmann::json::parse(answer.begin(), answer.end(), nullptr, false);
  if (!root.is_object()) return {};
  const auto csrf = root.find("csrf");
  if (csrf == root.end() || !csrf->is_object()) return {};
  const auto value = csrf->find("value");
  return value != csrf->end() && value->is_string() ? value->get<std::string>() : std::string();
}

void KnownSecrets::Add(std::string_view value) {
  value = Trimmed(value);
  // Measured after trimming, so " ab " counts as 2 and is dropped. This also keeps the empty
  // string out of the set, which Scrub's search would find at every position.
  if (value.size() < kShortest) return;
  m_values.emplace(value);
}

void KnownSecrets::LearnFrom(const QORHttpExchange& exchange) {
  const auto add = [this](std::string_view value) { Add(value); };
  for (const std::string& line : exchange.sentHeaderLines) {
    const HeaderField field = SplitHeaderField(line);
    if (field.name.empty()) continue;
    if (IsSecretFieldName(field.name)) Add(field.value);
    if (EqualsIgnoringCase(field.name, "Cookie")) CookieValues(field.value, false, add);
    // "Basic dTpw": the credentials without the scheme.
    if (const std::size_t blank = field.value.find(' ');
        blank != std::string_view::npos && IsSecretFieldName(field.name))
      Add(field.value.substr(blank + 1));
  }
  for (const std::string& line : exchange.receivedHeaderLines) {
    const HeaderField field = SplitHeaderField(line);
    // Only the first pair is the cookie; what follows, such as "Path=/", are attributes.
    if (EqualsIgnoringCase(field.name, "Set-Cookie") || EqualsIgnoringCase(field.name, "Set-Cookie2"))
      CookieValues(field.value, true, add);
  }
  if (IsTokenRequest(exchange)) Add(CsrfTokenIn(exchange.responseBody));
}

void KnownSecrets::LearnSessionCookies() {
  std::vector<std::string> cookies;
  if (!QORHttpSessionCookieValues(cookies)) return;
  for (const std::string& cookie : cookies) Add(cookie);
}

bool KnownSecrets::AnyIn(std::string_view text) const {
  return std::any_of(m_values.begin(), m_values.end(),
                     [text](const std::string& secret) { return text.find(secret) != std::string_view::npos; });
}

std::string KnownSecrets::Scrub(std::string_view text) const {
  std::string scrubbed(text);
  // The longest first, so that a secret inside another leaves no part of the other.
  std::vector<const std::string*> longestFirst;
  for (const std::string& secret : m_values) longestFirst.push_back(&secret);
  std::stable_sort(longestFirst.begin(), longestFirst.end(),
                   [](const std::string* a, const std::string* b) { return a->size() > b->size(); });
  constexpr std::string_view kRedacted = "<redacted>";
  for (const std::string* secret : longestFirst) {
    // The search goes on behind the marker just written. Otherwise a secret that occurs in the
    // marker, such as "redacted", would be replaced again without end.
    for (std::size_t at = scrubbed.find(*secret); at != std::string::npos;
         at = scrubbed.find(*secret, at + kRedacted.size())) {
      scrubbed.replace(at, secret->size(), kRedacted);
    }
  }
  return scrubbed;
}

std::string KnownSecrets::ScrubbedStart(std::string_view text, std::size_t bytes) const {
  std::size_t longest = 0;
  for (const std::string& secret : m_values) longest = std::max(longest, secret.size());
  return Scrub(text.substr(0, bytes + longest)).substr(0, bytes);
}

}  // namespace hvkweb

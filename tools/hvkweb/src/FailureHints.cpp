#include "FailureHints.h"

#include "AsciiText.h"
#include "KnownSecrets.h"

namespace hvkweb {

namespace {

// An error body is read for its words up to here: a longer one is no message.
constexpr std::size_t kWordsBodyBytes = 64 * 1024;

constexpr const char* kUnderscoreHint =
    "a proxy in front of the server may drop headers whose names hold '_' (such as ZEL_CSRF_TOKEN); "
    "docs/deployment.md says how to let them through";
constexpr const char* kHttp2Hint =
    "a server that speaks only HTTP/2 closes an HTTP/1.1 connection without a word: try --http2-prior-knowledge";
constexpr const char* kCacertHint = "if that certificate is the server's own, trust its issuer with --cacert FILE";

bool LooksLikeJson(const QORHttpExchange& exchange) {
  if (exchange.contentType.find("json") != std::string::npos) return true;
  const std::size_t first = exchange.responseBody.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos &&
         (exchange.responseBody[first] == '{' || exchange.responseBody[first] == '[');
}

std::string Request(const QORHttpExchange& e) {
  // The URL holds the server address and path only (the secrets travel in headers); its
  // query adds nothing for a person.
  return e.method + " " + e.url.substr(0, e.url.find('?'));
}

std::string Status(const QORHttpExchange& e) {
  return std::to_string(e.statusCode) + (e.statusText.empty() ? "" : " " + e.statusText);
}

std::string Proxy(const QORHttpExchange& e) { return e.proxy.empty() ? "the proxy" : "the proxy " + e.proxy; }

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

bool SpeaksOfTheToken(const ServerWords& words) {
  const std::string lower = AsciiLower(words.text);
  for (const char* topic : {"csrf", "token", "context"}) {
    if (lower.find(topic) != std::string::npos) return true;
  }
  return false;
}

std::string LimitRemedy(const ExchangeNote& note, const AnswerLimits& limits) {
  if (note.tokenRequest && limits.tokenAnswer < limits.answer)
    return " (the token answer's own limit, which --max-answer does not raise)";
  return " (--max-answer)";
}

std::string Certificate(const QORHttpTlsFacts& tls) {
  if (tls.subject.empty() && tls.issuer.empty()) return {};
  return " (the certificate of " + (tls.subject.empty() ? "an unnamed subject" : tls.subject) +
         (tls.issuer.empty() ? "" : ", issued by " + tls.issuer) + ")";
}

// What the transport's cause leaves for a person to do.
std::string Remedy(const ExchangeNote& note, const AnswerLimits& limits, FailureStory& story) {
  const QORHttpExchange& e = note.exchange;
  switch (e.failure) {
    case QORHttpFailure::kConnectTimeout:
      return " (raise --connect-timeout)";
    case QORHttpFailure::kIdleTimeout:
      return " (no byte moved for the --timeout seconds; raise --timeout)";
    case QORHttpFailure::kTotalTimeout:
      return " (the exchange passed --max-time; raise --max-time)";
    case QORHttpFailure::kCertificate:
      story.hints.push_back(kCacertHint);
      return Certificate(e.tls);
    case QORHttpFailure::kEmptyReply:
      story.hints.push_back(kHttp2Hint);
      return {};
    case QORHttpFailure::kAnswerTooLarge:
    case QORHttpFailure::kAnnouncedTooLarge:
      return LimitRemedy(note, limits);
    default:
      break;
  }
  return e.answerTooLarge ? LimitRemedy(note, limits) : std::string();
}

std::string Incomplete(const ExchangeNote& note, const AnswerLimits& limits, FailureStory& story) {
  const QORHttpExchange& e = note.exchange;
  std::string text = "no complete answer to " + Request(e);
  if (e.failedAtProxy) text += " from " + Proxy(e);
  if (!e.error.empty()) text += ": " + e.error;
  return text + Remedy(note, limits, story);
}

std::string Refused(const ExchangeNote& note, FailureStory& story) {
  const QORHttpExchange& e = note.exchange;
  const std::string answered = " answered " + Status(e) + " to " + Request(e);
  if (e.statusCode == 407 || e.failedAtProxy) {
    const std::string wants =
        e.statusCode != 407 ? std::string()
                            : ": it wants credentials (user:password in the --proxy URL" +
                                  (e.authenticateSchemes.empty() ? "" : ", " + Joined(e.authenticateSchemes)) + ")";
    return Proxy(e) + answered + WordsSuffix(note.words) + wants;
  }
  std::string text = "the server" + answered;
  if (e.statusCode == 401 && !e.authenticateSchemes.empty())
    text += ", asking for " + Joined(e.authenticateSchemes) + " authentication";
  if (e.statusCode == 413) text += ", refusing a body of " + std::to_string(e.requestBody.size()) + " bytes";
  text += WordsSuffix(note.words);
  if (e.statusCode == 401) text += " (a login may be needed: --cookie-file FILE with its cookies)";
  if (e.statusCode == 403 && SpeaksOfTheToken(note.words)) story.hints.push_back(kUnderscoreHint);
  return text;
}

std::string Redirected(const ExchangeNote& note) {
  const QORHttpExchange& e = note.exchange;
  return "the server answered " + Status(e) + " to " + Request(e) +
         (e.location.empty() ? "" : ", pointing to " + e.location) +
         ": a login may be needed (--cookie-file FILE with its cookies)";
}

std::string Unusable(const ExchangeNote& note) {
  const QORHttpExchange& e = note.exchange;
  const std::string text = "the answer to " + Request(e) + " (" + Status(e) + ") could not be used";
  if (note.words.kind == ServerWords::Kind::kHtmlPage) {
    return text + ": the server answered an HTML page" +
           (note.words.text.empty() ? "" : " titled \"" + note.words.text + "\"") +
           " where JSON was expected (a login page?)";
  }
  return text + WordsSuffix(note.words);
}

std::string Outcome(const ExchangeNote& note, const AnswerLimits& limits, FailureStory& story) {
  const QORHttpExchange& e = note.exchange;
  if (!e.completed) return Incomplete(note, limits, story);
  if (e.statusCode >= 400 || e.failedAtProxy) return Refused(note, story);
  if (e.statusCode >= 300) return Redirected(note);
  if (e.statusCode == 200) return Unusable(note);
  return "the server answered " + Status(e) + " to " + Request(e);
}

bool TokenFailed(const ExchangeNote& note) {
  return note.tokenRequest && note.exchange.completed && (note.exchange.statusCode >= 400 || !note.tokenGiven);
}

std::string TokenFailure(const ExchangeNote& note) {
  const QORHttpExchange& e = note.exchange;
  if (e.statusCode >= 400)
    return "the token request " + Request(e) + " was answered " + Status(e) + WordsSuffix(note.words);
  return "the token request " + Request(e) + " (" + Status(e) + ") gave no token";
}

}  // namespace

ExchangeNote NoteOf(const QORHttpExchange& exchange, const KnownSecrets& secrets) {
  ExchangeNote note;
  note.exchange = exchange;
  note.exchange.responseBody = {};
  note.exchange.sentHeaderLines.clear();
  note.exchange.receivedHeaderLines.clear();
  // A login wall's address may carry what the server echoed.
  note.exchange.location = secrets.Scrub(exchange.location);
  note.tokenRequest = IsTokenRequest(exchange);
  note.tokenGiven = note.tokenRequest && !CsrfTokenIn(exchange.responseBody).empty();
  // A usable answer is large and the module reads it; only a refused or foreign one is read here.
  const bool refused = exchange.statusCode >= 300 || exchange.failedAtProxy;
  if (!exchange.completed || (!refused && LooksLikeJson(exchange))) return note;
  // Scrubbed before it is cut, so that no part of a secret stays at the cut.
  note.words = WordsOf(secrets.Scrub(exchange.responseBody.substr(0, kWordsBodyBytes)), exchange.contentType);
  return note;
}

FailureStory TellFailure(const std::vector<ExchangeNote>& notes, const AnswerLimits& limits) {
  FailureStory story;
  if (notes.empty()) return story;
  const ExchangeNote& last = notes.back();
  if (last.tokenRequest && last.exchange.completed) {
    // The token answer came, yet nothing was sent after it: the client refused the request.
    const std::string refused = "the request was refused before it was sent (a header line the client does not take?)";
    if (!TokenFailed(last)) {
      story.why = "after the token request " + Request(last.exchange) + ", " + refused;
      return story;
    }
    story.why = (last.exchange.failedAtProxy ? Outcome(last, limits, story) : TokenFailure(last)) + "; then " + refused;
    return story;
  }
  // A proxy that refused the request refused the token request as well: it is the cause.
  const bool tokenFailed = notes.size() >= 2 && TokenFailed(notes[notes.size() - 2]) && !last.exchange.failedAtProxy;
  const ExchangeNote* token = tokenFailed ? &notes[notes.size() - 2] : nullptr;
  const std::string outcome = Outcome(last, limits, story);
  story.why = token ? TokenFailure(*token) + "; the request went on without one: " + outcome : outcome;
  return story;
}

}  // namespace hvkweb

/*
 * Judges the exchanges that the observer saw and turns each stage of the road into a DoctorStep
 * with a verdict, a finding and, where it did not pass cleanly, a fix. Nothing here sends a
 * request or keeps state: the steps read the SeenExchange they are given. A failure is told by the
 * step it belongs to, so a TLS failure leaves ConnectionStep ok and fails in TlsStep.
 * TransportFailure words the cause and TransportFix the advice, shared by the steps, while the
 * server's own words come in through Words and StatusWithWords.
 */
#include "DoctorRoad.h"

#include <simdjson.h>

#include <algorithm>
#include <cctype>

#include "PlainHttpWarning.h"
#include "QORHvkWireFormat.h"

namespace hvkweb {

namespace {

// Goes through unsigned char because std::tolower is undefined for a negative char, which a byte
// of 0x80 or more may be.
std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// Only `words` is lowered, so `what` must be given in lower case or it never matches.
bool Says(const std::string& words, std::string_view what) { return Lower(words).find(what) != std::string::npos; }

// The reason phrase may be empty, as HTTP/2 has none: 403 with "Forbidden" gives "403 Forbidden",
// without it just "403", with no trailing space.
std::string Status(const QORHttpTransfer& transfer) {
  return std::to_string(transfer.statusCode) + (transfer.statusText.empty() ? "" : " " + transfer.statusText);
}

// The failures that leave no connection to speak over. TLS failures stay out on purpose: the
// connection was made by then, and TlsStep reports them.
bool ConnectionFailed(QORHttpFailure failure) {
  return failure == QORHttpFailure::kResolve || failure == QORHttpFailure::kConnect ||
         failure == QORHttpFailure::kConnectTimeout;
}

bool TlsFailed(QORHttpFailure failure) {
  return failure == QORHttpFailure::kTls || failure == QORHttpFailure::kCertificate;
}

// What to do about an exchange that brought no whole answer.
std::string TransportFix(const QORHttpTransfer& transfer) {
  // Worded to stand inside a sentence whether or not the proxy's address is known.
  const std::string proxy = transfer.proxy.empty() ? "the proxy" : "the proxy " + transfer.proxy;
  switch (transfer.failure) {
    case QORHttpFailure::kResolve:
      // The same failure needs different advice depending on which end it met: with a proxy in
      // use, it is the proxy's name or port that could not be reached, not the one in --server.
      return transfer.failedAtProxy ? "check the name of " + proxy + " (--proxy or the proxy variables)"
                                    : "check the host name in --server (or HVKWEB_SERVER)";
    case QORHttpFailure::kConnect:
      return transfer.failedAtProxy ? "is " + proxy + " running? check --proxy or the proxy variables"
                                    : "is the server running and listening on that port? check --server's "
                                      "port and any firewall between";
    case QORHttpFailure::kConnectTimeout:
      return "nothing answered in time: check the address and any firewall, or raise --connect-timeout";
    case QORHttpFailure::kTls:
      return "check that the port speaks https, or give an http:// URL";
    case QORHttpFailure::kCertificate:
      return "give the CA that signed the server's certificate with --cacert FILE (or SSL_CERT_FILE)";
    case QORHttpFailure::kEmptyReply:
      // Holds only when that option was not given; HttpVersionStep answers the other case itself
      // before it comes here.
      return "a server that speaks only HTTP/2 needs --http2-prior-knowledge";
    case QORHttpFailure::kIdleTimeout:
      return "the server or a proxy stalled: raise --timeout if it is only slow";
    case QORHttpFailure::kTotalTimeout:
      return "raise --max-time";
    case QORHttpFailure::kAnswerTooLarge:
    case QORHttpFailure::kAnnouncedTooLarge:
      return "raise --max-answer";
    default:
      return "-v shows the exchange";
  }
}

// The transport's own text is preferred; the general phrase stands in so that a step never ends in
// an empty reason.
std::string TransportFailure(const SeenExchange& exchange) {
  const std::string& error = exchange.transfer.error;
  const std::string cause = error.empty() ? "the exchange failed" : error;
  return (exchange.transfer.failedAtProxy ? "at the proxy: " : "") + cause;
}

DoctorStep Failed(std::string name, std::string found, std::string fix) {
  return {Verdict::kFail, std::move(name), std::move(found), std::move(fix)};
}

// True only for a non-empty string at csrf.value. simdjson carries an error along the chain, so a
// missing key, a number in place of the string or a root that is no object all end in the one
// comparison below, without exceptions. The parser keeps the decoded strings, so `token` stays
// valid after the padded copy of the body is gone, but not after the parser is.
bool HasToken(const std::string& body) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(simdjson::padded_string(body)).get(root) != simdjson::SUCCESS) return false;
  std::string_view token;
  return root["csrf"]["value"].get_string().get(token) == simdjson::SUCCESS && !token.empty();
}

}  // namespace

ServerWords Words(const SeenExchange& exchange) { return WordsOf(exchange.answerHead, exchange.transfer.contentType); }

std::string StatusWithWords(const SeenExchange& exchange) {
  return Status(exchange.transfer) + WordsSuffix(Words(exchange));
}

DoctorStep ConnectionStep(const SeenExchange* first) {
  const std::string name = "connection";
  // A null exchange means that the module never got as far as a request, so there is no transfer
  // to read a cause from.
  if (first == nullptr) return Failed(name, "no exchange was made", "-v shows what the module did");
  const QORHttpTransfer& transfer = first->transfer;
  // Any other failure, such as a bad certificate or a timeout while waiting for the answer, still
  // counts as connected here and is left to the later steps.
  if (ConnectionFailed(transfer.failure)) return Failed(name, TransportFailure(*first), TransportFix(transfer));
  const std::string to = transfer.remoteAddress.empty() ? "" : " (" + transfer.remoteAddress + ")";
  std::string found = transfer.proxy.empty() ? "direct" + to : "through the proxy " + transfer.proxy + to;
  // Tells why a proxy was passed over, so that "direct" does not puzzle a user who has set one.
  if (!transfer.proxySkipped.empty()) found += "; no proxy: " + transfer.proxySkipped;
  return {Verdict::kOk, name, found, ""};
}

DoctorStep TlsStep(const ServerUrl& url, const SeenExchange& first) {
  const std::string name = "TLS";
  const QORHttpTransfer& transfer = first.transfer;
  // Plain http is settled before any TLS fact is read. On loopback the traffic does not leave the
  // machine, so it is ok there and a warning elsewhere; a warning still lets the road pass.
  if (url.protocol != "https") {
    if (IsLoopbackHost(url.host)) return {Verdict::kOk, name, "none: plain http on this machine", ""};
    return {Verdict::kWarn, name,
            "none: plain http, so the security context, the token and the session cookie go unencrypted",
            "use an https:// URL"};
  }
  const QORHttpTlsFacts& tls = transfer.tls;
  // Built before the failure check because a refused certificate may still be known, and its
  // subject and issuer then show which CA is wanted.
  const std::string certificate =
      tls.subject.empty() ? "" : "the certificate of \"" + tls.subject + "\" issued by \"" + tls.issuer + "\"";
  if (TlsFailed(transfer.failure)) {
    const std::string cause = TransportFailure(first);
    return Failed(name, certificate.empty() ? cause : certificate + ": " + cause, TransportFix(transfer));
  }
  // An https exchange without TLS details is no failure: the transport may simply not report them.
  if (tls.version.empty()) return {Verdict::kOk, name, "used (the transport told no more)", ""};
  std::string found = tls.version + (tls.cipher.empty() ? "" : " " + tls.cipher);
  if (!certificate.empty()) found += ", " + certificate + (tls.expiry.empty() ? "" : ", expires " + tls.expiry);
  return {Verdict::kOk, name, found, ""};
}

DoctorStep HttpVersionStep(const SeenExchange& first, QORHttpVersion asked) {
  const std::string name = "HTTP version";
  const QORHttpTransfer& transfer = first.transfer;
  // Comes before the status check: an empty reply has no status either, and would otherwise get
  // the general "no answer came" text.
  if (transfer.failure == QORHttpFailure::kEmptyReply) {
    const std::string found = "the server closed the connection without an answer";
    // TransportFix would advise --http2-prior-knowledge here, the very option already in use, so
    // this case gets the opposite advice.
    if (asked == QORHttpVersion::kHttp2PriorKnowledge)
      return Failed(name, found, "the server may not speak HTTP/2 in clear text: leave out --http2-prior-knowledge");
    return Failed(name, found, TransportFix(transfer));
  }
  // Zero means that no status line was received. Any status at all, even 500, passes this step,
  // since it proves that both ends speak the same HTTP version.
  if (transfer.statusCode == 0)
    return Failed(name, "no answer came: " + TransportFailure(first), TransportFix(transfer));
  return {Verdict::kOk, name, transfer.httpVersion.empty() ? "not told by the transport" : transfer.httpVersion, ""};
}

DoctorStep CsrfStep(const SeenExchange* get) {
  const std::string name = "CSRF token";
  if (get == nullptr) return Failed(name, "no token request was made", "-v shows what the module did");
  const QORHttpTransfer& transfer = get->transfer;
  // Checked before the status, as an exchange may break off after its status line has come.
  if (!transfer.completed) return Failed(name, TransportFailure(*get), TransportFix(transfer));
  // A redirect (3xx) is let through to the token check; a 302 to a login page then fails there as
  // an answer without a token, with advice about the uri.
  if (transfer.statusCode >= 400 || transfer.statusCode < 200)
    return Failed(name, "the token request answered " + StatusWithWords(*get),
                  "check the application path (the uri) of --server, and the server's own log");
  if (!HasToken(get->answerHead))
    return Failed(name, Status(transfer) + " without a token" + WordsSuffix(Words(*get)),
                  std::string("is this the PLM application? check the uri of --server; ") + qorwire::kCsrfPath +
                      " must answer {\"csrf\":{\"value\":...}}");
  // Only a warning, so the road goes on to the POST, which shows whether the session is really
  // missed.
  if (!get->setsCookie)
    return {Verdict::kWarn, name, Status(transfer) + ", a token, but no session cookie set",
            "the POST may then find no session; a proxy may strip Set-Cookie"};
  return {Verdict::kOk, name, Status(transfer) + ", a token, a session cookie set", ""};
}

// Answers exactly two steps on every path, the token header first and the security context second.
// The context can be judged only once the token has arrived, so each failure of the token step is
// paired with `notTried`.
std::vector<DoctorStep> QuestionSteps(const SeenExchange* post, bool csrfPassed) {
  DoctorStep token{Verdict::kOk, "token header", "", ""};
  DoctorStep context{Verdict::kOk, "security context", "", ""};
  const DoctorStep notTried{Verdict::kSkip, context.name, "not tried: the token header step failed", ""};
  if (post == nullptr) {
    token = Failed(token.name, "no empty question was sent", "mend the steps above first");
    return {token, notTried};
  }
  const QORHttpTransfer& transfer = post->transfer;
  if (!transfer.completed) return {Failed(token.name, TransportFailure(*post), TransportFix(transfer)), notTried};
  // Only 200 proves both steps at once; another success status or a redirect falls through to the
  // general failure at the end.
  if (transfer.statusCode == 200) {
    token.found = "arrived (the empty question answered " + Status(transfer) + ")";
    context.found = "accepted";
    return {token, context};
  }
  const std::string answered = "the empty question answered " + StatusWithWords(*post);
  const std::string words = Words(*post).text;
  // The order of the three 403 checks matters, because they look for words in the server's text
  // and the first match wins. "context" goes first: a server that complains of the context has
  // already accepted the token. For "Invalid CSRF token" this check fails and the next one
  // matches, since Says ignores the case of the text.
  if (transfer.statusCode == 403 && Says(words, "context")) {
    token.found = "arrived (the server checked the context next)";
    context = Failed(context.name, answered,
                     "give the security context that the server expects with --security-context (or "
                     "HVKWEB_SECURITY_CONTEXT)");
    return {token, context};
  }
  if (transfer.statusCode == 403 && (Says(words, "token") || Says(words, "csrf")))
    return {Failed(token.name, answered,
                   std::string("the ") + qorwire::kCsrfTokenHeader +
                       " header did not arrive: a proxy in front of the server may drop headers whose names hold "
                       "'_' (nginx: underscores_in_headers on); docs/deployment.md says how to let them through"),
            notTried};
  if (transfer.statusCode == 403 && Says(words, "session"))
    return {Failed(token.name, answered,
                   "the session cookie of the token request did not come back: a proxy may strip cookies"),
            notTried};
  // Reached by a 403 with other words and by every other status, such as 500. When the CSRF step
  // failed, the POST had no good token to send, so its refusal is a consequence and the advice
  // points back to that step.
  const std::string fix =
      csrfPassed ? "-v shows the exchange; the server's log tells why" : "mend the CSRF token step first";
  return {Failed(token.name, answered, fix), notTried};
}

DoctorStep CompressionStep(const std::vector<SeenExchange>& seen) {
  const std::string name = "compression";
  // One coded answer is enough, and the first one found names the coding. "identity" is HTTP's
  // name for no coding at all, so it counts as uncompressed; an empty `seen` ends in the warning.
  for (const SeenExchange& exchange : seen) {
    const std::string& coding = exchange.contentEncoding;
    if (!coding.empty() && Lower(coding) != "identity")
      return {Verdict::kOk, name, "answers come " + coding + "-coded", ""};
  }
  return {Verdict::kWarn, name, "no answer came compressed",
          "large answers take longer: let the server or a proxy in front compress JSON (gzip)"};
}

}  // namespace hvkweb

/*
 * Renders one finished exchange as the text that -v shows: "> " lines for what was sent, "< " for
 * what was received and "* " for remarks on the connection. Header lines pass through
 * RedactHeaderLines and the start of a refused body through KnownSecrets before they are shown.
 * Each remark has a small function that answers an empty string when it has nothing to tell, and
 * AddRemark drops those.
 */
#include "ExchangeTrace.h"

#include <cstdio>
#include <vector>

#include "HeaderRedaction.h"
#include "KnownSecrets.h"
#include "TerminalText.h"

namespace hvkweb {

namespace {

void AddLines(std::string& text, std::string_view prefix, const std::vector<std::string>& lines,
              const KnownSecrets& secrets, std::string_view skipped) {
  for (const std::string& line : RedactHeaderLines(lines, secrets)) {
    // An empty `skipped` must be tested for, since every line starts with the empty string and all
    // would be left out.
    if (!skipped.empty() && line.starts_with(skipped)) continue;
    // The server's header lines may hold any byte but CR and LF.
    text.append(prefix).append(TerminalText(line)).append("\n");
  }
}

void AddRemark(std::string& text, const std::string& remark) {
  if (remark.empty()) return;
  text.append("* ").append(TerminalText(remark)).append("\n");
}

std::string Sizes(const QORHttpExchange& exchange) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", exchange.seconds);
  return std::to_string(exchange.bytesSent) + " bytes sent, " + std::to_string(exchange.bytesReceived) +
         " bytes received in " + seconds + " s";
}

std::string Protocol(const QORHttpExchange& e) { return e.httpVersion.empty() ? "" : "using " + e.httpVersion; }

std::string Connection(const QORHttpExchange& e) {
  if (e.remoteAddress.empty()) return {};
  // No connection opened, yet an address known: the exchange reused one from before. One opened is
  // the usual case and goes without a count; 3 gives "(3 connections opened)".
  if (e.connectionsOpened == 0) return "on a kept connection to " + e.remoteAddress;
  return "connected to " + e.remoteAddress +
         (e.connectionsOpened == 1 ? "" : " (" + std::to_string(e.connectionsOpened) + " connections opened)");
}

std::string Route(const QORHttpExchange& e) {
  // A proxy in use outranks the reason for skipping one, so at most one of the two is told.
  if (!e.proxy.empty()) return "through the proxy " + e.proxy;
  if (!e.proxySkipped.empty()) return "no proxy: " + e.proxySkipped;
  return {};
}

std::string Tls(const QORHttpTlsFacts& tls) {
  if (tls.version.empty()) return {};
  return tls.version + (tls.cipher.empty() ? "" : ", cipher " + tls.cipher);
}

std::string Certificate(const QORHttpTlsFacts& tls) {
  if (tls.subject.empty() && tls.issuer.empty()) return {};
  return "server certificate: subject " + tls.subject + "; issuer " + tls.issuer +
         (tls.expiry.empty() ? "" : "; expires " + tls.expiry);
}

// One resend reads "sent again on a fresh connection: ...", two read "sent again on a fresh
// connection 2 times: ...".
std::string Resends(const QORHttpExchange& e) {
  if (e.resends <= 0) return {};
  return "sent again on a fresh connection" + (e.resends == 1 ? "" : " " + std::to_string(e.resends) + " times") +
         ": the server had closed the kept one";
}

std::string BodyStart(const QORHttpExchange& e, const KnownSecrets& secrets) {
  // Only refusals (400 and up) show their body, where the server tells its reason; other answers
  // may be large and are not traced.
  if (e.statusCode < 400 || e.responseBody.empty()) return {};
  return "body: " + secrets.ScrubbedStart(e.responseBody, kTracedBodyBytes) +
         (e.responseBody.size() > kTracedBodyBytes ? " ..." : "");
}

}  // namespace

// With no known secret values, redaction has only the header lines themselves to go by.
std::string TraceExchange(const QORHttpExchange& exchange) { return TraceExchange(exchange, KnownSecrets()); }

std::string TraceExchange(const QORHttpExchange& exchange, const KnownSecrets& secrets) {
  std::string text = "> " + exchange.method + " " + exchange.url + "\n";
  // The request line says again what the first line says, with the path alone.
  AddLines(text, "> ", exchange.sentHeaderLines, secrets, exchange.method + " ");
  AddLines(text, "< ", exchange.receivedHeaderLines, secrets, {});
  // The list fixes the order of the remarks and keeps the strings alive while the loop runs.
  for (const std::string& remark :
       {Protocol(exchange), Route(exchange), Connection(exchange), Tls(exchange.tls), Certificate(exchange.tls),
        Resends(exchange), BodyStart(exchange, secrets)}) {
    AddRemark(text, remark);
  }
  // The sizes come last and are always written, so even an exchange without headers or remarks
  // ends in a line that tells whether it was complete.
  text += "* " + std::string(exchange.completed ? "" : "no complete answer: ") + Sizes(exchange) + "\n";
  return text;
}

std::string TraceReplayUnanswered(const std::string& simulatorFile) {
  return "* no answer from the simulator file " + simulatorFile + " (replay, no network)\n";
}

}  // namespace hvkweb

#include "ExchangeTrace.h"

#include <cstdio>
#include <vector>

#include "HeaderRedaction.h"
#include "TerminalText.h"

namespace hvkweb {

namespace {

void AddLines(std::string& text, std::string_view prefix, const std::vector<std::string>& lines,
              std::string_view skipped) {
  for (const std::string& line : RedactHeaderLines(lines)) {
    if (!skipped.empty() && line.starts_with(skipped)) continue;
    // The server's header lines may hold any byte but CR and LF.
    text.append(prefix).append(TerminalText(line)).append("\n");
  }
}

std::string Sizes(const QORHttpExchange& exchange) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", exchange.seconds);
  return std::to_string(exchange.bytesSent) + " bytes sent, " + std::to_string(exchange.bytesReceived) +
         " bytes received in " + seconds + " s";
}

}  // namespace

std::string TraceExchange(const QORHttpExchange& exchange) {
  std::string text = "> " + exchange.method + " " + exchange.url + "\n";
  // The request line says again what the first line says, with the path alone.
  AddLines(text, "> ", exchange.sentHeaderLines, exchange.method + " ");
  AddLines(text, "< ", exchange.receivedHeaderLines, {});
  text += "* " + std::string(exchange.completed ? "" : "no complete answer: ") + Sizes(exchange) + "\n";
  return text;
}

std::string TraceReplayUnanswered(const std::string& simulatorFile) {
  return "* no answer from the simulator file " + simulatorFile + " (replay, no network)\n";
}

}  // namespace hvkweb

#include "DoctorObserver.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <mutex>
#include <string_view>

#include "ExchangeTrace.h"
#include "QORHttpClient.h"

namespace hvkweb {

namespace {

// A CSRF answer or a server's message fits many times over.
constexpr std::size_t kAnswerHeadBytes = 16384;

bool StartsWithName(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  return std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

std::string ValueOf(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t", line.find(':') + 1);
  if (start == std::string_view::npos) return {};
  const std::size_t end = line.find_last_not_of(" \t");
  return std::string(line.substr(start, end - start + 1));
}

SeenExchange Facts(const QORHttpExchange& exchange) {
  SeenExchange seen;
  seen.transfer = exchange;
  seen.transfer.sentHeaderLines.clear();
  seen.transfer.receivedHeaderLines.clear();
  seen.method = exchange.method;
  seen.url = exchange.url;
  seen.requestBytes = exchange.requestBody.size();
  seen.answerHead = std::string(exchange.responseBody.substr(0, kAnswerHeadBytes));
  // A proxy's answer to CONNECT and interim answers come first; the last block is the answer's.
  for (const std::string& line : exchange.receivedHeaderLines) {
    if (line.starts_with("HTTP/")) {
      seen.contentEncoding.clear();
      seen.setsCookie = false;
    } else if (StartsWithName(line, "Content-Encoding")) {
      seen.contentEncoding = ValueOf(line);
    } else if (StartsWithName(line, "Set-Cookie")) {
      seen.setsCookie = true;
    }
  }
  return seen;
}

}  // namespace

struct DoctorObserver::State {
  mutable std::mutex mutex;
  std::vector<SeenExchange> seen;
};

DoctorObserver::DoctorObserver(bool verbose) : m_state(std::make_shared<State>()) {
  // The headers are read for two facts and then dropped; only -v shows them, redacted.
  QORHttpClient::SetObserver(
      [state = m_state, verbose](const QORHttpExchange& exchange) {
        if (verbose) std::cerr << TraceExchange(exchange) << std::flush;
        SeenExchange seen = Facts(exchange);
        std::lock_guard lock(state->mutex);
        state->seen.push_back(std::move(seen));
      },
      QORHttpObserverView::kWithHeaders);
}

DoctorObserver::~DoctorObserver() { QORHttpClient::SetObserver(nullptr); }

std::vector<SeenExchange> DoctorObserver::Seen() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->seen;
}

std::size_t DoctorObserver::Count() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->seen.size();
}

}  // namespace hvkweb

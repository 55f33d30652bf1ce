#include "DoctorObserver.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <mutex>
#include <string_view>

#include "ExchangeTrace.h"
#include "KnownSecrets.h"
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

SeenExchange Facts(const QORHttpExchange& exchange, const KnownSecrets& secrets) {
  SeenExchange seen;
  seen.transfer = exchange;
  seen.transfer.sentHeaderLines.clear();
  seen.transfer.receivedHeaderLines.clear();
  seen.method = exchange.method;
  seen.url = exchange.url;
  seen.requestBytes = exchange.requestBody.size();
  seen.answerHead = secrets.ScrubbedStart(exchange.responseBody, kAnswerHeadBytes);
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
  // What a server's words must not show, whatever it echoed.
  KnownSecrets secrets;

  void Observe(const QORHttpExchange& exchange, bool verbose) {
    std::lock_guard lock(mutex);
    secrets.LearnFrom(exchange);
    secrets.LearnSessionCookies();
    if (verbose) std::cerr << TraceExchange(exchange, secrets) << std::flush;
    seen.push_back(Facts(exchange, secrets));
  }
};

DoctorObserver::DoctorObserver(bool verbose) : m_state(std::make_shared<State>()) {
  // The headers are read for two facts and for the secrets they carry, then dropped.
  QORHttpClient::SetObserver(
      [state = m_state, verbose](const QORHttpExchange& exchange) { state->Observe(exchange, verbose); },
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

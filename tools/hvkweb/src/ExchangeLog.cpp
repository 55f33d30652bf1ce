#include "ExchangeLog.h"

#include <algorithm>
#include <deque>
#include <iostream>
#include <mutex>

#include "ConnectionOptions.h"
#include "ExchangeTrace.h"
#include "QORHttpClient.h"
#include "ReplayExplanation.h"

namespace hvkweb {

struct ExchangeLog::State {
  mutable std::mutex mutex;
  std::vector<QORHttpExchange> exchanges;
  // The kept answer bodies, which the exchanges view; a deque never moves them.
  std::deque<std::string> answers;
};

ExchangeLog::ExchangeLog(const Verbosity& verbosity, Answers answers)
    : m_state(std::make_shared<State>()), m_verbose(verbosity.verbose), m_progress(!verbosity.quiet) {
  const bool verbose = m_verbose;
  const bool keepAnswers = answers == Answers::kKept;
  QORHttpClient::SetObserver(
      [state = m_state, verbose, keepAnswers](const QORHttpExchange& exchange) {
        if (verbose) std::cerr << TraceExchange(exchange) << std::flush;
        // The body seen goes with the download; only a kept copy outlives this call.
        QORHttpExchange kept = exchange;
        kept.responseBody = {};
        kept.sentHeaderLines.clear();
        kept.receivedHeaderLines.clear();
        std::string answer = keepAnswers ? std::string(exchange.responseBody) : std::string();
        std::lock_guard lock(state->mutex);
        if (keepAnswers) kept.responseBody = state->answers.emplace_back(std::move(answer));
        state->exchanges.push_back(std::move(kept));
      },
      verbose ? QORHttpObserverView::kWithHeaders : QORHttpObserverView::kWithoutHeaders);
}

ExchangeLog::~ExchangeLog() { QORHttpClient::SetObserver(nullptr); }

std::vector<QORHttpExchange> ExchangeLog::Exchanges() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->exchanges;
}

std::optional<QORHttpExchange> ExchangeLog::Last(std::string_view method) const {
  std::lock_guard lock(m_state->mutex);
  const auto& exchanges = m_state->exchanges;
  const auto last = std::find_if(exchanges.rbegin(), exchanges.rend(),
                                 [method](const QORHttpExchange& e) { return e.method == method; });
  if (last == exchanges.rend()) return std::nullopt;
  return *last;
}

std::string ExchangeLog::DescribeLast() const {
  const std::vector<QORHttpExchange> exchanges = Exchanges();
  if (exchanges.empty()) return {};
  const QORHttpExchange& last = exchanges.back();
  // The URL holds the server address and path only (the secrets travel in headers);
  // its query adds nothing for a person.
  const std::string request = last.method + " " + last.url.substr(0, last.url.find('?'));
  if (!last.completed) {
    const std::string incomplete = "no complete answer to " + request;
    if (last.error.empty()) return incomplete;
    return incomplete + ": " + last.error + (last.answerTooLarge ? " (--max-answer)" : "");
  }
  const std::string status =
      std::to_string(last.statusCode) + (last.statusText.empty() ? "" : " " + last.statusText);
  if (last.statusCode != 200) return "the server answered " + status + " to " + request;
  return "the answer to " + request + " (" + status + ") could not be used";
}

void ExchangeLog::NoteReplay(bool answered, const std::string& server) const {
  if (!ReplaySelected()) return;
  // An answer from the file is always told; a failed replay explains itself in the error line.
  if (answered) {
    std::cerr << ReplayNote(server) << std::endl;
    return;
  }
  if (m_verbose) std::cerr << TraceReplayUnanswered(ReplayFile()) << std::flush;
}

}  // namespace hvkweb

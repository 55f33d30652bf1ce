#include "ExchangeLog.h"

#include <algorithm>
#include <deque>
#include <iostream>
#include <mutex>

#include "ConnectionOptions.h"
#include "Errors.h"
#include "ExchangeTrace.h"
#include "FailureHints.h"
#include "KnownSecrets.h"
#include "QORHttpClient.h"
#include "QORHttpSettings.h"
#include "ReplayExplanation.h"

namespace hvkweb {

struct ExchangeLog::State {
  mutable std::mutex mutex;
  std::vector<ExchangeNote> notes;
  // The kept answer bodies, which the notes view; a deque never moves them.
  std::deque<std::string> answers;
  KnownSecrets secrets;

  void Observe(const QORHttpExchange& exchange, bool verbose, bool keepAnswers) {
    std::lock_guard lock(mutex);
    secrets.LearnFrom(exchange);
    secrets.LearnSessionCookies();
    if (verbose) std::cerr << TraceExchange(exchange, secrets) << std::flush;
    ExchangeNote note = NoteOf(exchange, secrets);
    // The body seen goes with the download; only a kept copy outlives this call.
    std::string_view body = exchange.responseBody;
    if (!keepAnswers) body = exchange.statusCode >= 400 ? body.substr(0, kKeptRefusalBytes) : std::string_view();
    if (keepAnswers || !body.empty()) note.exchange.responseBody = answers.emplace_back(body);
    notes.push_back(std::move(note));
  }
};

namespace {

void Watch(StateScope scope, QORHttpObserver observer) {
  // The headers are asked for always: the secrets they carry are kept out of what is shown.
  if (scope == StateScope::kThread)
    return QORHttpClient::SetThreadObserver(std::move(observer), QORHttpObserverView::kWithHeaders);
  QORHttpClient::SetObserver(std::move(observer), QORHttpObserverView::kWithHeaders);
}

}  // namespace

ExchangeLog::ExchangeLog(const Verbosity& verbosity, Answers answers, StateScope scope)
    : m_state(std::make_shared<State>()),
      m_verbose(verbosity.verbose),
      m_scope(scope),
      m_progress(!verbosity.quiet, scope) {
  const bool verbose = m_verbose;
  const bool keepAnswers = answers == Answers::kKept;
  Watch(m_scope, [state = m_state, verbose, keepAnswers](const QORHttpExchange& exchange) {
    state->Observe(exchange, verbose, keepAnswers);
  });
}

ExchangeLog::~ExchangeLog() { Watch(m_scope, nullptr); }

std::vector<QORHttpExchange> ExchangeLog::Exchanges() const {
  std::lock_guard lock(m_state->mutex);
  std::vector<QORHttpExchange> exchanges;
  exchanges.reserve(m_state->notes.size());
  for (const ExchangeNote& note : m_state->notes) exchanges.push_back(note.exchange);
  return exchanges;
}

std::optional<QORHttpExchange> ExchangeLog::Last(std::string_view method) const {
  std::lock_guard lock(m_state->mutex);
  const auto& notes = m_state->notes;
  const auto last = std::find_if(notes.rbegin(), notes.rend(),
                                 [method](const ExchangeNote& n) { return n.exchange.method == method; });
  if (last == notes.rend()) return std::nullopt;
  return last->exchange;
}

std::string ExchangeLog::DescribeLast() const {
  std::vector<ExchangeNote> last;
  {
    std::lock_guard lock(m_state->mutex);
    const auto& notes = m_state->notes;
    // The last request, and the token request that may have gone before it.
    last.assign(notes.end() - std::min<std::ptrdiff_t>(2, std::ssize(notes)), notes.end());
  }
  const QORHttpSettings settings = QORHttpSettings::Get();
  FailureStory story = TellFailure(last, {settings.maxAnswerBytes, settings.maxCsrfAnswerBytes});
  for (std::string& hint : story.hints) NoteHint(std::move(hint));
  return story.why;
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

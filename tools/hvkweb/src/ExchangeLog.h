// Keeps the HTTP exchanges of the process (or of the calling thread alone) while it lives,
// through the HTTP client's observer: to tell why a request failed and to record an exchange. Under -v it also
// shows each exchange on stderr as it ends, and it draws the progress line of long
// transfers unless told to be quiet.
//
// It keeps no header lines, so the log never holds a token's header, the security
// context header or a cookie; what -v shows is redacted, by the fields' names and by the
// secret values the session met. It keeps the answer bodies only when told to (to record
// them): an answer is large, and the module has its own. Of a refused answer (status 400
// or more) it keeps the first kKeptRefusalBytes all the same, for telling why. One log at
// a time in each scope; it may be read from any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ProgressLine.h"
#include "StateScope.h"
#include "QORHttpExchange.h"
#include "Verbosity.h"

namespace hvkweb {

class ExchangeLog {
 public:
  enum class Answers { kDropped, kKept };
  static constexpr std::size_t kKeptRefusalBytes = 16 * 1024;

  explicit ExchangeLog(const Verbosity& verbosity = {}, Answers answers = Answers::kDropped,
                       StateScope scope = StateScope::kProcess);
  ~ExchangeLog();
  ExchangeLog(const ExchangeLog&) = delete;
  ExchangeLog& operator=(const ExchangeLog&) = delete;

  // The exchanges so far; their answer bodies, empty unless kept, view texts that the log
  // holds while it lives.
  std::vector<QORHttpExchange> Exchanges() const;
  // The last exchange whose method is `method`; nullopt when there was none.
  std::optional<QORHttpExchange> Last(std::string_view method) const;
  // Why the last request brought no usable answer, for an error line ("the server
  // answered 403 Forbidden to POST URL: "invalid CSRF token"", "no complete answer to GET
  // ...: <the transport's cause>"), a failed token request before it told first; empty when
  // there was no exchange. Its advice goes to NoteHint, for the error line's next lines.
  std::string DescribeLast() const;
  // In a replay: the one line that tells which simulator file answered (and that
  // `server`, when given, was not used), or under -v that it did not answer.
  void NoteReplay(bool answered, const std::string& server) const;

 private:
  struct State;
  // Shared with the observer, which may still run on a copy after it was removed.
  std::shared_ptr<State> m_state;
  bool m_verbose;
  StateScope m_scope;
  ProgressLine m_progress;
};

}  // namespace hvkweb

// Keeps the HTTP exchanges of the process while it lives, through the HTTP client's
// observer: to tell why a request failed and to record an exchange. Under -v it also
// shows each exchange on stderr as it ends, and it draws the progress line of long
// transfers unless told to be quiet.
//
// It keeps no header lines, so the log never holds a token's header, the security
// context header or a cookie; what -v shows is redacted. One log at a time; it may be
// read from any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ProgressLine.h"
#include "QORHttpExchange.h"
#include "Verbosity.h"

namespace hvkweb {

class ExchangeLog {
 public:
  explicit ExchangeLog(const Verbosity& verbosity = {});
  ~ExchangeLog();
  ExchangeLog(const ExchangeLog&) = delete;
  ExchangeLog& operator=(const ExchangeLog&) = delete;

  std::vector<QORHttpExchange> Exchanges() const;
  // The last exchange whose method is `method`; nullopt when there was none.
  std::optional<QORHttpExchange> Last(std::string_view method) const;
  // Why the last exchange brought no usable answer, for an error line ("the server
  // answered 500 Internal Server Error", "no complete answer to GET ...: <the transport's
  // cause>"); empty when there was no exchange.
  std::string DescribeLast() const;
  // In a replay: the one line that tells which simulator file answered (and that
  // `server`, when given, was not used), or under -v that it did not answer.
  void NoteReplay(bool answered, const std::string& server) const;

 private:
  struct State;
  // Shared with the observer, which may still run on a copy after it was removed.
  std::shared_ptr<State> m_state;
  bool m_verbose;
  ProgressLine m_progress;
};

}  // namespace hvkweb

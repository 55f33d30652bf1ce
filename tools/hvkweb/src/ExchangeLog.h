// Keeps the HTTP exchanges of the process while it lives, through the HTTP client's
// observer: to tell why a request failed and to record an exchange.
//
// The observer shows no headers, so the log never holds a token's header, the
// security context header or a cookie. One log at a time; it may be read from any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QORHttpExchange.h"

namespace hvkweb {

class ExchangeLog {
 public:
  ExchangeLog();
  ~ExchangeLog();
  ExchangeLog(const ExchangeLog&) = delete;
  ExchangeLog& operator=(const ExchangeLog&) = delete;

  std::vector<QORHttpExchange> Exchanges() const;
  // The last exchange whose method is `method`; nullopt when there was none.
  std::optional<QORHttpExchange> Last(std::string_view method) const;
  // Why the last exchange brought no usable answer, for an error line ("the server
  // answered 500 Internal Server Error"); empty when there was no exchange.
  std::string DescribeLast() const;

 private:
  struct State;
  // Shared with the observer, which may still run on a copy after it was removed.
  std::shared_ptr<State> m_state;
};

}  // namespace hvkweb

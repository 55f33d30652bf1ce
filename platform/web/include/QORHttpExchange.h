// QORHttpExchange: what an observer of the HTTP client sees of one finished exchange.
#pragma once

#include <functional>
#include <string>

// What an observer sees of one finished exchange. It holds no request or response
// headers, so no token, security context or cookie.
struct QORHttpExchange {
  std::string method;
  std::string url;
  std::string requestBody;
  long statusCode = 0;
  std::string statusText;
  // Empty when the answer did not arrive whole.
  std::string responseBody;
  bool completed = false;
  // Why no whole answer arrived, as the transport tells it ("Connection refused", "Operation
  // timed out after 1000 milliseconds"); empty when it did. It names no header value.
  std::string error;
  // The answer passed the client's limit on answer bodies.
  bool answerTooLarge = false;
};

using QORHttpObserver = std::function<void(const QORHttpExchange&)>;

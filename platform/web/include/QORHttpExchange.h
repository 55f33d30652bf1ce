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
  std::string responseBody;
  bool completed = false;
};

using QORHttpObserver = std::function<void(const QORHttpExchange&)>;

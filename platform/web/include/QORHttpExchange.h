// QORHttpExchange: what an observer of the HTTP client sees of one finished exchange.
#pragma once

#include <functional>
#include <string>
#include <vector>

// What an observer sees of one finished exchange. Its header lines stay empty unless the
// observer asked for them, so by default it holds no token, security context or cookie.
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
  // The body bytes that went each way on the wire, and the exchange's duration.
  long long bytesSent = 0;
  long long bytesReceived = 0;
  double seconds = 0;
  // Only for an observer that asked for headers: every header line as sent and as
  // received, without its CRLF, a proxy's and an interim answer's blocks included.
  std::vector<std::string> sentHeaderLines;
  std::vector<std::string> receivedHeaderLines;
};

using QORHttpObserver = std::function<void(const QORHttpExchange&)>;

// What an observer is shown of each exchange. Headers carry secrets, so they are only
// shown to an observer that asks for them.
enum class QORHttpObserverView { kWithoutHeaders, kWithHeaders };

// One HTTP/1.1 exchange over libcurl, in the calling thread's session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "BodyBuffer.h"
#include "HeaderLines.h"
#include "QORHttpProgress.h"
#include "QORHttpSettings.h"

namespace qor::http {

struct ExchangeRequest {
  const std::string& method;
  const std::string& url;
  const RequestHeaders& headers;
  // Null for a request without a body.
  const std::string* body = nullptr;
  // The largest answer body taken, counted after decoding.
  std::size_t maxAnswerBytes = SIZE_MAX;
  // Keep the header lines as they go over the wire, both ways.
  bool withHeaderLines = false;
  // Null: no progress is reported.
  const QORHttpProgressHook* progress = nullptr;
};

struct ExchangeResult {
  // 0 when no answer arrived.
  long statusCode = 0;
  // The reason phrase of the status line; empty when the server sent none.
  std::string statusText;
  // The last header block as received, status line first, each line without its CRLF.
  std::vector<std::string> headerLines;
  BodyBuffer body;
  // The whole answer arrived (libcurl reported no error).
  bool completed = false;
  // Why it did not, as the transport tells it.
  std::string error;
  // Reading stopped because the body passed this limit.
  std::size_t answerLimit = SIZE_MAX;
  bool answerTooLarge = false;
  // Body bytes on the wire each way, and the duration.
  long long bytesSent = 0;
  long long bytesReceived = 0;
  double seconds = 0;
  // Only under withHeaderLines: each header line sent and received, without its CRLF.
  std::vector<std::string> sentHeaderLines;
  std::vector<std::string> receivedHeaderLines;
};

// Performs the exchange with the settings given; failures show in the result.
ExchangeResult PerformExchange(const ExchangeRequest& request, const QORHttpSettings& settings);

}  // namespace qor::http

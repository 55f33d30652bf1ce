// One HTTP exchange over libcurl, in the calling thread's session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "BodyBuffer.h"
#include "HeaderLines.h"
#include "QORHttpProgress.h"
#include "QORHttpSettings.h"
#include "QORHttpTransfer.h"

namespace qor::http {

struct ExchangeRequest {
  const std::string& method;
  const std::string& url;
  const RequestHeaders& headers;
  // Null for a request without a body.
  const std::string* body = nullptr;
  // The largest answer body taken, counted after decoding.
  std::size_t maxAnswerBytes = SIZE_MAX;
  // Bytes kept free behind the answer body (a parser's padding).
  std::size_t spareAnswerBytes = 0;
  // Keep the header lines as they go over the wire, both ways.
  bool withHeaderLines = false;
  // Null: no progress is reported.
  const QORHttpProgressHook* progress = nullptr;
};

// The transfer's facts, with the answer's last header block and body.
struct ExchangeResult : QORHttpTransfer {
  // The last header block as received, status line first, each line without its CRLF.
  std::vector<std::string> headerLines;
  BodyBuffer body;
  // The most answer body bytes taken; answerTooLarge tells the body reached past it.
  std::size_t answerLimit = SIZE_MAX;
};

// Performs the exchange with the settings given; failures show in the result.
ExchangeResult PerformExchange(const ExchangeRequest& request, const QORHttpSettings& settings);

}  // namespace qor::http

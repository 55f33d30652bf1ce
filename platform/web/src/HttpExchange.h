// One HTTP/1.1 exchange over libcurl, in the calling thread's session.
#pragma once

#include <string>
#include <vector>

#include "BodyBuffer.h"
#include "HeaderLines.h"
#include "QORHttpSettings.h"

namespace qor::http {

struct ExchangeRequest {
  const std::string& method;
  const std::string& url;
  const RequestHeaders& headers;
  // Null for a request without a body.
  const std::string* body = nullptr;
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
};

// Performs the exchange with the settings given; failures show in the result.
ExchangeResult PerformExchange(const ExchangeRequest& request, const QORHttpSettings& settings);

}  // namespace qor::http

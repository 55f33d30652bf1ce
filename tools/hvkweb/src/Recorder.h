// Turns one recorded exchange into the text of a simulator file, through the one writer
// of that format (QORHvkSimulatorFile.h), which refuses a value that would not read back
// as it was. On top of it the recorder keeps secrets out of the file, and writes a
// response body that is JSON minified when that makes it fit on one line.
//
// The values are viewed where the exchange log keeps them: the file's text is the one
// copy of the answer that recording makes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "QORHttpExchange.h"
#include "QORHvkSimulatorFile.h"

namespace hvkweb {

using RecordedExchange = qorwire::SimulatorExchange;

// The four values of one exchange, as views; a recorded exchange is viewed as it is.
struct ExchangeValues {
  ExchangeValues(std::string_view request, std::string_view status, std::string_view text, std::string_view response)
      : requestBody(request), code(status), statusText(text), responseBody(response) {}
  // NOLINTNEXTLINE(google-explicit-constructor): a view of the exchange, as a string_view is of a string.
  ExchangeValues(const RecordedExchange& exchange)
      : ExchangeValues(exchange.requestBody, exchange.code, exchange.statusText, exchange.responseBody) {}

  std::string_view requestBody;
  std::string_view code;
  std::string_view statusText;
  std::string_view responseBody;
};

// A text that must never reach the file, and what to call it in an error. A value in
// double quotes (a cookie's may be) is looked for without them too.
struct Secret {
  std::string name;
  std::string value;
};

// `value` without the double quotes around it, when it has them.
std::string_view Unquoted(std::string_view value);

// The file's text, or false with `error` when a value cannot be written faithfully or
// holds one of `secrets`: as it is, or in a string of a JSON value once decoded (a
// server may write "-" as "\u002d", "/" as "\/").
bool SimulatorText(const ExchangeValues& exchange, const std::vector<Secret>& secrets, std::string& text,
                   std::string& error);

// The CSRF tokens that the exchanges' answers handed out.
std::vector<std::string> CsrfTokens(const std::vector<QORHttpExchange>& exchanges);

}  // namespace hvkweb

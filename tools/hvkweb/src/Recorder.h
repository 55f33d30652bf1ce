// Turns one recorded exchange into the text of a simulator file, through the one writer
// of that format (QORHvkSimulatorFile.h), which refuses a value that would not read back
// as it was. On top of it the recorder keeps secrets out of the file, and writes a
// response body that is JSON minified when that makes it fit on one line.
#pragma once

#include <string>
#include <vector>

#include "QORHttpExchange.h"
#include "QORHvkSimulatorFile.h"

namespace hvkweb {

using RecordedExchange = qorwire::SimulatorExchange;

// A text that must never reach the file, and what to call it in an error.
struct Secret {
  std::string name;
  std::string value;
};

// The file's text, or false with `error` when a value cannot be written faithfully or
// holds one of `secrets`.
bool SimulatorText(const RecordedExchange& exchange, const std::vector<Secret>& secrets, std::string& text,
                   std::string& error);

// The CSRF tokens that the exchanges' answers handed out.
std::vector<std::string> CsrfTokens(const std::vector<QORHttpExchange>& exchanges);

}  // namespace hvkweb

// Writes one exchange as a simulator file, in the replay format that the module reads:
// one "Key=value" line each for JsonInputContent, JsonOutputCode, JsonOutputStatus and
// JsonOutputContent.
//
// The replay takes a value as the rest of its line after the first "=", stripped of
// blanks, and lets any line that names a key set that key. So a value that holds a line
// feed, a CR, a NUL or a key name, or that begins or ends with a blank, would not read
// back as it was: a response body that is JSON is written minified when that mends it,
// anything else is refused. An empty value gets no line, which replays as empty too.
#pragma once

#include <string>
#include <vector>

#include "QORHttpExchange.h"

namespace hvkweb {

struct RecordedExchange {
  std::string requestBody;
  std::string code;
  std::string statusText;
  std::string responseBody;
};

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

// DIR/simulator.txt, the file that a replay from DIR reads.
std::string SimulatorFilePath(const std::string& dir);

// Writes `text` as DIR/simulator.txt, making DIR when it is missing.
bool WriteSimulatorFile(const std::string& dir, const std::string& text, std::string& error);

}  // namespace hvkweb

#include "JsonText.h"

namespace hvkweb {

std::string JsonLine(const Json& value) {
  const std::string compact = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  // Outside strings, the compact text has a comma or a colon only between items.
  std::string line;
  line.reserve(compact.size() + compact.size() / 8);
  bool inString = false;
  bool escaped = false;
  for (const char c : compact) {
    line += c;
    if (inString) {
      inString = escaped || c != '"';
      escaped = !escaped && c == '\\';
    } else if (c == '"') {
      inString = true;
    } else if (c == ',' || c == ':') {
      line += ' ';
    }
  }
  return line;
}

}  // namespace hvkweb

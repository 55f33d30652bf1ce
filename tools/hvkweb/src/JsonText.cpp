#include "JsonText.h"

#include <algorithm>

namespace hvkweb {

namespace {

Json::string_t Dumped(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  // Printable ASCII but the quote and the backslash needs no escape: most ids.
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\';
  });
  if (!plain) {
    out += Dumped(Json(std::string(text)));
    return;
  }
  out += '"';
  out.append(text);
  out += '"';
}

std::string JsonLine(const Json& value) {
  const std::string compact = Dumped(value);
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

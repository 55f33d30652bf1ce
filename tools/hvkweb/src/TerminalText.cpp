#include "TerminalText.h"

#include <cstdint>
#include <cstdio>

namespace hvkweb {

namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

// The code point that begins `text`, and its length in bytes; kInvalid (length 1) for a
// byte that does not begin a valid UTF-8 sequence (overlong forms and surrogates included).
char32_t Decode(std::string_view text, std::size_t& length) {
  length = 1;
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return lead;
  const std::size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (size == 0 || size > text.size() || lead > 0xF4) return kInvalid;
  char32_t point = lead & (0x7F >> size);
  for (std::size_t i = 1; i < size; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return kInvalid;
    point = (point << 6) | (next & 0x3F);
  }
  if (point < kLeast[size] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return kInvalid;
  length = size;
  return point;
}

bool IsBidiControl(char32_t point) {
  return point == 0x061C || point == 0x200E || point == 0x200F || (point >= 0x202A && point <= 0x202E) ||
         (point >= 0x2066 && point <= 0x2069);
}

void AppendEscape(std::string& out, const char* format, std::uint32_t value) {
  char escape[8];
  std::snprintf(escape, sizeof escape, format, value);
  out += escape;
}

}  // namespace

std::string TerminalText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    std::size_t length = 1;
    const char32_t point = Decode(text, length);
    if (point == kInvalid) {
      AppendEscape(shown, "\\x%02x", static_cast<unsigned char>(text[0]));
    } else if (point < 0x20 || point == 0x7F) {
      AppendEscape(shown, "\\x%02x", point);
    } else if ((point >= 0x80 && point <= 0x9F) || IsBidiControl(point)) {
      AppendEscape(shown, "\\u%04x", point);
    } else if (point == '\\') {
      shown += "\\\\";
    } else {
      shown.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return shown;
}

}  // namespace hvkweb

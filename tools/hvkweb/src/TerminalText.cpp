#include "TerminalText.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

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

bool IsHidingControl(char32_t point) { return (point >= 0x80 && point <= 0x9F) || IsBidiControl(point); }

constexpr std::uint64_t kEachByte = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// The high bit of each byte of `word` that is not printable ASCII or is the backslash;
// the lowest one set is exact (a carry or borrow only reaches the bytes above it).
std::uint64_t NotPlainBytes(std::uint64_t word) {
  const std::uint64_t belowBlank = (word - kEachByte * 0x20) & ~word;
  const std::uint64_t fromDel = word | (word + kEachByte);
  const std::uint64_t backslash = word ^ (kEachByte * '\\');
  const std::uint64_t isBackslash = (backslash - kEachByte) & ~backslash;
  return (belowBlank | fromDel | isBackslash) & kHighBits;
}

// The length of the run at the front of `text` that is shown as it is: printable ASCII
// but the backslash, which is most of what servers send. Eight bytes at a time.
std::size_t PlainRun(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (const std::uint64_t stop = NotPlainBytes(word); stop != 0) {
      if constexpr (std::endian::native == std::endian::little) return i + std::countr_zero(stop) / 8;
      break;
    }
  }
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte >= 0x7F || byte == '\\') break;
    ++i;
  }
  return i;
}

void AppendEscape(std::string& out, const char* format, std::uint32_t value) {
  char escape[8];
  const int length = std::snprintf(escape, sizeof escape, format, value);
  out.append(escape, static_cast<std::size_t>(length));
}

// Appends what the code point at the front of `text` is shown as and answers its length.
std::size_t AppendOne(std::string& out, std::string_view text) {
  std::size_t length = 1;
  const char32_t point = Decode(text, length);
  if (point == kInvalid) {
    AppendEscape(out, "\\x%02x", static_cast<unsigned char>(text[0]));
  } else if (point < 0x20 || point == 0x7F) {
    AppendEscape(out, "\\x%02x", point);
  } else if (IsHidingControl(point)) {
    AppendEscape(out, "\\u%04x", point);
  } else if (point == '\\') {
    out += "\\\\";
  } else {
    out.append(text.substr(0, length));
  }
  return length;
}

}  // namespace

void AppendTerminalText(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const std::size_t plain = PlainRun(text);
    out.append(text.substr(0, plain));
    text.remove_prefix(plain);
    if (!text.empty()) text.remove_prefix(AppendOne(out, text));
  }
}

std::size_t HidingControlLength(std::string_view text, char32_t& point) {
  if (text.empty()) return 0;
  std::size_t length = 1;
  point = Decode(text, length);
  return point != kInvalid && IsHidingControl(point) ? length : 0;
}

std::string TerminalText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  AppendTerminalText(shown, text);
  return shown;
}

}  // namespace hvkweb

// Escaping for JSON string literals, header-only so that the tools which write JSON without
// the rest of the platform share it.
//
// Quote and backslash get a backslash, every other byte below 0x20 becomes \u00XX, and all
// other bytes pass as they are: any bytes come back intact once parsed, and texts that need
// no escaping come out unchanged.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace qor::json {

namespace detail {

constexpr uint64_t kEachByte(unsigned char byte) { return 0x0101010101010101ull * byte; }

inline bool NeedsEscape(char c) {
  return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
}

// Whether one of eight bytes needs escaping: a control byte borrows when 0x20 is taken away
// (bytes from 0x80 on are left out by their top bit), and a quote or a backslash becomes zero
// when xored with itself.
inline bool WordNeedsEscape(uint64_t word) {
  const auto hasZero = [](uint64_t x) { return (x - kEachByte(0x01)) & ~x & kEachByte(0x80); };
  const uint64_t control = (word - kEachByte(0x20)) & ~word & kEachByte(0x80);
  return (control | hasZero(word ^ kEachByte('"')) | hasZero(word ^ kEachByte('\\'))) != 0;
}

// The length of the run of bytes at the start of `text` that go in as they are, checked a
// word at a time: ids and names hardly ever need escaping.
inline std::size_t PlainRun(std::string_view text) {
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    if (WordNeedsEscape(word)) break;
  }
  while (at < text.size() && !NeedsEscape(text[at])) ++at;
  return at;
}

}  // namespace detail

// Hands `append` (called with std::string_view pieces) the inside of the JSON string literal
// for `text`, without the quotes around it.
template <class Append>
void AppendEscaped(std::string_view text, Append&& append) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (;;) {
    const std::size_t plain = detail::PlainRun(text);
    if (plain > 0) append(text.substr(0, plain));
    if (plain == text.size()) return;
    const auto byte = static_cast<unsigned char>(text[plain]);
    if (byte == '"' || byte == '\\') {
      const char escaped[2] = {'\\', text[plain]};
      append(std::string_view(escaped, 2));
    } else {
      const char escaped[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
      append(std::string_view(escaped, 6));
    }
    text.remove_prefix(plain + 1);
  }
}

}  // namespace qor::json

// Escaping for JSON string literals, header-only so that the tools which write JSON without
// the rest of the platform share it.
//
// Quote and backslash get a backslash, every other byte below 0x20 becomes \u00XX, and all
// other bytes pass as they are: any bytes come back intact once parsed, and texts that need
// no escaping come out unchanged.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// Bit i set when byte i of the sixteen at `bytes` needs escaping; a control byte is one that
// the unsigned minimum with 0x1f leaves as it is.
inline unsigned BlockNeedsEscape(const char* bytes) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1f)), block);
  const __m128i quote = _mm_cmpeq_epi8(block, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, _mm_or_si128(quote, backslash))));
}

// PlainRun sixteen bytes at a time, for texts of at least sixteen.
inline std::size_t PlainRunOfBlocks(std::string_view text) {
  const std::size_t size = text.size();
  std::size_t at = 0;
  for (; at + 16 <= size; at += 16) {
    if (const unsigned found = BlockNeedsEscape(text.data() + at)) return at + std::countr_zero(found);
  }
  if (at == size) return size;
  // The last sixteen bytes overlap the block before; those before `at` are known plain.
  const std::size_t last = size - 16;
  const unsigned found = BlockNeedsEscape(text.data() + last) >> (at - last);
  return found != 0 ? at + std::countr_zero(found) : size;
}
#endif

// The length of the run of bytes at the start of `text` that go in as they are, checked
// several bytes at a time: ids and names hardly ever need escaping.
inline std::size_t PlainRun(std::string_view text) {
#if defined(__SSE2__)
  if (text.size() >= 16) return PlainRunOfBlocks(text);
#endif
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

// Whether `text` goes into a JSON string literal as it is.
inline bool IsPlain(std::string_view text) { return detail::PlainRun(text) == text.size(); }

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

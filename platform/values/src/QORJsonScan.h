// The structural marks of a JSON text: the brackets and commas outside its strings, found
// without reading the text's values. A backslash escapes the byte after it wherever it
// stands, so the marks are exact on valid JSON and merely some set of positions otherwise.
// Two paths give the same marks: 64-byte blocks of bitmasks (SSE2), and a byte loop for
// other targets and as the other's check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#define QOR_JSON_SCAN_SSE2 1
#endif

namespace qor::json {

inline bool IsMark(char c) {
  return c == '[' || c == ']' || c == '{' || c == '}' || c == ',';
}

// Calls `mark(position, byte)` for each mark, in order; stops when it answers false.
template <class Mark>
bool ScanMarksBytewise(std::string_view text, Mark&& mark) {
  bool inString = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (escaped) {
      escaped = false;
    } else if (c == '\\') {
      escaped = true;
    } else if (c == '"') {
      inString = !inString;
    } else if (!inString && IsMark(c) && !mark(i, c)) {
      return false;
    }
  }
  return true;
}

#if QOR_JSON_SCAN_SSE2
namespace scan_detail {

struct BlockMasks {
  uint64_t quote = 0, backslash = 0, mark = 0;
};

inline uint64_t Mask16(__m128i bytes, char c) {
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}

inline BlockMasks Classify(const char* block) {
  BlockMasks masks;
  // '[' and '{', ']' and '}' differ only in bit 0x20.
  const __m128i caseBit = _mm_set1_epi8(0x20);
  for (int part = 0; part < 4; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
    const __m128i folded = _mm_or_si128(bytes, caseBit);
    const int shift = 16 * part;
    masks.quote |= Mask16(bytes, '"') << shift;
    masks.backslash |= Mask16(bytes, '\\') << shift;
    masks.mark |= (Mask16(folded, '{') | Mask16(folded, '}') | Mask16(bytes, ',')) << shift;
  }
  return masks;
}

// The bytes that a backslash escapes; `carry` says the block's first byte is one, and is
// left saying so of the next block's.
inline uint64_t Escaped(uint64_t backslash, uint64_t& carry) {
  uint64_t escaped = carry;
  carry = 0;
  backslash &= ~escaped;
  while (backslash) {
    const int at = __builtin_ctzll(backslash);
    if (at == 63) {
      carry = 1;
      break;
    }
    escaped |= uint64_t{2} << at;
    backslash &= ~(uint64_t{3} << at);
  }
  return escaped;
}

// Bit i is the parity of the bits 0..i.
inline uint64_t PrefixXor(uint64_t bits) {
  for (int shift = 1; shift < 64; shift <<= 1) bits ^= bits << shift;
  return bits;
}

}  // namespace scan_detail

template <class Mark>
bool ScanMarksBlockwise(std::string_view text, Mark&& mark) {
  using namespace scan_detail;
  uint64_t escapeCarry = 0;
  uint64_t inStringCarry = 0;
  char tail[64];
  for (std::size_t base = 0; base < text.size(); base += 64) {
    const char* block = text.data() + base;
    const std::size_t left = text.size() - base;
    if (left < 64) {
      std::memset(tail, ' ', sizeof tail);
      std::memcpy(tail, block, left);
      block = tail;
    }
    const BlockMasks masks = Classify(block);
    const uint64_t escaped = Escaped(masks.backslash, escapeCarry);
    const uint64_t inString = PrefixXor(masks.quote & ~escaped) ^ inStringCarry;
    inStringCarry = static_cast<uint64_t>(static_cast<int64_t>(inString) >> 63);
    // An escaped bracket or comma lies in a string on valid text; elsewhere the bytewise
    // path passes over it too.
    uint64_t marks = masks.mark & ~inString & ~escaped;
    while (marks) {
      const int at = __builtin_ctzll(marks);
      if (!mark(base + static_cast<std::size_t>(at), block[at])) return false;
      marks &= marks - 1;
    }
  }
  return true;
}
#endif

// The marks through the quicker path of this target.
template <class Mark>
bool ScanMarks(std::string_view text, Mark&& mark) {
#if QOR_JSON_SCAN_SSE2
  return ScanMarksBlockwise(text, mark);
#else
  return ScanMarksBytewise(text, mark);
#endif
}

}  // namespace qor::json

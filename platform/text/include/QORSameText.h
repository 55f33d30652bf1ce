// QORSameText: equality of two texts, inline for the short ones.
//
// Keys and column names are a few bytes, ids a few dozen; comparing them through memcmp costs
// a call each time, and rows compare several per cell.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace qor::detail {
inline uint64_t Differ8(const char* a, const char* b) {
  uint64_t x, y;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  return x ^ y;
}
inline uint32_t Differ4(const char* a, const char* b) {
  uint32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return x ^ y;
}
inline uint32_t Differ2(const char* a, const char* b) {
  uint16_t x, y;
  std::memcpy(&x, a, 2);
  std::memcpy(&y, b, 2);
  return static_cast<uint32_t>(x ^ y);
}
}  // namespace qor::detail

inline bool QORSameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const std::size_t n = a.size();
  const char* x = a.data();
  const char* y = b.data();
  using qor::detail::Differ2, qor::detail::Differ4, qor::detail::Differ8;
  if (n > 32) return std::memcmp(x, y, n) == 0;
  // Loads of eight bytes that overlap cover every length from 8 to 32.
  if (n > 16) {
    return (Differ8(x, y) | Differ8(x + 8, y + 8) | Differ8(x + n - 16, y + n - 16) |
            Differ8(x + n - 8, y + n - 8)) == 0;
  }
  if (n >= 8) return (Differ8(x, y) | Differ8(x + n - 8, y + n - 8)) == 0;
  // Column names such as "id" or "GraphID" are shorter still: two loads, no loop.
  if (n >= 4) return (Differ4(x, y) | Differ4(x + n - 4, y + n - 4)) == 0;
  if (n >= 2) return (Differ2(x, y) | Differ2(x + n - 2, y + n - 2)) == 0;
  return n == 0 || *x == *y;
}


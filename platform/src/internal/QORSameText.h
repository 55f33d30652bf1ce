// SameText: equality of two texts, inline for the short ones.
//
// Keys and column names are a few bytes, ids a few dozen; comparing them through memcmp costs
// a call each time, and rows compare several per cell.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace qor::internal {

namespace detail {
inline uint64_t Differ8(const char* a, const char* b) {
  uint64_t x, y;
  std::memcpy(&x, a, 8);
  std::memcpy(&y, b, 8);
  return x ^ y;
}
}  // namespace detail

inline bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const std::size_t n = a.size();
  const char* x = a.data();
  const char* y = b.data();
  if (n > 32) return std::memcmp(x, y, n) == 0;
  // Loads of eight bytes that overlap cover every length from 8 to 32.
  if (n > 16) {
    return (detail::Differ8(x, y) | detail::Differ8(x + 8, y + 8) | detail::Differ8(x + n - 16, y + n - 16) |
            detail::Differ8(x + n - 8, y + n - 8)) == 0;
  }
  if (n >= 8) return (detail::Differ8(x, y) | detail::Differ8(x + n - 8, y + n - 8)) == 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace qor::internal

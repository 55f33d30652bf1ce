// The JSON parser's windows, for tests: the size above which a text is read a window at a
// time, and the marks its scan finds. For tests only; not installed.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "QORPlatformExport.h"

namespace QORJsonWindowTesting {
// Texts of more bytes than `bytes` are read a window at a time, of about that size; 0 sets
// the defaults back (texts above 8 MiB, windows of 64 KiB). For the whole process.
QOR_PLATFORM_API void SetWindowLimit(std::size_t bytes);
// The positions of the brackets and commas outside strings, by the 64-byte blocks of
// bitmasks (`blockwise`, where the target has them) or byte by byte.
QOR_PLATFORM_API std::vector<std::size_t> ScanMarks(std::string_view text, bool blockwise);

// Sets a window limit for its lifetime.
class ScopedWindowLimit {
 public:
  explicit ScopedWindowLimit(std::size_t bytes) { SetWindowLimit(bytes); }
  ~ScopedWindowLimit() { SetWindowLimit(0); }
  ScopedWindowLimit(const ScopedWindowLimit&) = delete;
  ScopedWindowLimit& operator=(const ScopedWindowLimit&) = delete;
};
}  // namespace QORJsonWindowTesting

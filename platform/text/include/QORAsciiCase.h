// QOREqualsIgnoringAsciiCase: equality of two texts that ignores the case of ASCII letters.
//
// For protocol names (header names, URL schemes): they are ASCII, and the locale must not
// change what matches.
#pragma once

#include <algorithm>
#include <string_view>

inline bool QOREqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&lower](char x, char y) { return lower(x) == lower(y); });
}

// Text that a command reads from a file the user names, or from stdin for "-", and its lines.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace hvkweb {

// The whole content of `source` (a file's path, or "-" for stdin), bytes as they are.
// False with `error` naming the source when it cannot be read.
bool ReadInputText(const std::string& source, std::string& text, std::string& error);

// How an error names `source`: the path, or "stdin".
std::string InputName(const std::string& source);

// `text` without the `blanks` at its ends.
inline std::string_view Trimmed(std::string_view text, std::string_view blanks) {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Calls `visit(number, line)` for each line of `text`, numbered from 1 and without its
// line feed, until it answers false; answers whether it visited every line.
template <class Visit>
bool ForEachLine(std::string_view text, Visit visit) {
  std::size_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (!visit(++number, text.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace hvkweb

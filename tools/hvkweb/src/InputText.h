// Text that a command reads from a file the user names, or from stdin for "-", and its lines.
//
// Every read is bounded by a size the user may set (--max-input): a regular file above it
// is refused before a byte is read, a stream (a pipe, a FIFO, a terminal) as soon as it
// passes it. What could never end (a device such as /dev/zero) or is no text at all (a
// folder) is refused by its kind, told by the opened descriptor, not by the path.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace hvkweb {

// More than any list of ids or request body a person would give, and still a size that
// fits in memory.
inline constexpr std::uint64_t kDefaultMaxInputBytes = std::uint64_t{1} << 30;

// Adds --max-input SIZE to `command`, storing its bytes into `maxBytes`.
void AddMaxInputOption(CLI::App& command, std::uint64_t& maxBytes);

// The whole content of `source` (a file's path, or "-" for stdin), bytes as they are, at
// most `maxBytes` of them. False with `error` naming the source when it cannot be read,
// is of a kind that is not read, or holds more.
bool ReadInputText(const std::string& source, std::uint64_t maxBytes, std::string& text, std::string& error);

// The same within kDefaultMaxInputBytes.
inline bool ReadInputText(const std::string& source, std::string& text, std::string& error) {
  return ReadInputText(source, kDefaultMaxInputBytes, text, error);
}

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

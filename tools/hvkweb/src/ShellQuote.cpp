/*
 * Quotes text for a POSIX shell, where only the single quote needs care inside single quotes.
 */
#include "ShellQuote.h"

namespace hvkweb {

std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ShellWord(std::string_view word) {
  constexpr std::string_view safe =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_@%+=:,./-";
  // An empty word is quoted too, as it would otherwise vanish from the command line.
  if (!word.empty() && word.find_first_not_of(safe) == std::string_view::npos) return std::string(word);
  return ShellQuoted(word);
}

}  // namespace hvkweb

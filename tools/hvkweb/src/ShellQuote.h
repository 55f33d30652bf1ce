// Text as one word of a POSIX shell command line.
#pragma once

#include <string>
#include <string_view>

namespace hvkweb {

// `text` in single quotes, each single quote in it written as '\''.
std::string ShellQuoted(std::string_view text);

// `word` as one shell word: as it is when it holds only safe characters, else ShellQuoted.
std::string ShellWord(std::string_view word);

}  // namespace hvkweb

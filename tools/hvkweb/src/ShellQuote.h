// Text as one word of a POSIX shell command line.
#pragma once

#include <string>
#include <string_view>

namespace hvkweb {

// `text` in single quotes, each single quote in it written as '\''.
std::string ShellQuoted(std::string_view text);

}  // namespace hvkweb

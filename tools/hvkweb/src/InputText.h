// Text that a command reads from a file the user names, or from stdin for "-".
#pragma once

#include <string>

namespace hvkweb {

// The whole content of `source` (a file's path, or "-" for stdin), bytes as they are.
// False with `error` naming the source when it cannot be read.
bool ReadInputText(const std::string& source, std::string& text, std::string& error);

// How an error names `source`: the path, or "stdin".
std::string InputName(const std::string& source);

}  // namespace hvkweb

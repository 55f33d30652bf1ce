// Commands that hvkweb prints for people to paste into a shell: the program as the shell
// finds it, and words quoted where the shell would split or expand them.
#pragma once

#include <string>
#include <string_view>

namespace hvkweb {

// The running program's bare name when that name, looked up on PATH, is this very file;
// else its full path (/proc/self/exe), quoted for the shell.
std::string ProgramCommand();

// `word` as one shell word: as it is when it holds only safe characters, else in single
// quotes.
std::string ShellWord(std::string_view word);

}  // namespace hvkweb

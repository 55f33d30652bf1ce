// Commands that hvkweb prints for people to paste into a shell: the program as the shell
// finds it (its other words are quoted with ShellWord, ShellQuote.h).
#pragma once

#include <string>

namespace hvkweb {

// The running program's bare name when that name, looked up on PATH, is this very file;
// else its full path (/proc/self/exe), quoted for the shell.
std::string ProgramCommand();

}  // namespace hvkweb

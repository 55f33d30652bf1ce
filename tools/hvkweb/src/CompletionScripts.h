// Shell completion scripts for hvkweb, made from its own description (DescribeCli), so
// that they offer every command and option there is.
//
// Both complete command names, option names, and option values: files for FILE, folders
// for DIR, the names of a choice; free text gets nothing. Of the positionals, the first
// one's kind serves every word that is not an option.
#pragma once

#include <string>

#include "CliDescription.h"

namespace hvkweb {

// A bash script that defines _hvkweb and registers it with `complete`.
std::string BashCompletion(const CliCommand& program);
// A zsh completion function, the content of a file _hvkweb on $fpath.
std::string ZshCompletion(const CliCommand& program);

}  // namespace hvkweb

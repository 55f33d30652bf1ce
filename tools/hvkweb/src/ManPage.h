// The manual page hvkweb(1), in roff, made from hvkweb's own description (DescribeCli):
// every command with its options, their defaults and environment variables, then the
// exit status and the variables that select a replay.
#pragma once

#include <string>

#include "CliDescription.h"

namespace hvkweb {

// `version` is what --version prints, such as "hvkweb 0.1.0".
std::string ManPage(const CliCommand& program, const std::string& version);

}  // namespace hvkweb

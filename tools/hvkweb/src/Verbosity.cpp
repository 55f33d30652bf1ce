/*
 * Binds two command-line flags to the fields of the caller's Verbosity, which CLI11 writes while
 * parsing, so that object must outlive the parse.
 */
#include "Verbosity.h"

#include <CLI/CLI.hpp>

namespace hvkweb {

void AddVerbosityOptions(CLI::App& command, Verbosity& verbosity) {
  command.add_flag("-v,--verbose", verbosity.verbose,
                   "Show each HTTP exchange on stderr: the request and answer headers (secrets redacted), "
                   "the sizes and the time; in a replay, the simulator file");
  command.add_flag("-q,--quiet", verbosity.quiet, "Draw no progress line for long transfers on a terminal");
}

}  // namespace hvkweb

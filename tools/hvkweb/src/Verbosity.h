// How much of its HTTP exchanges a command shows on stderr, besides its error line.
#pragma once

namespace CLI {
class App;
}

namespace hvkweb {

struct Verbosity {
  // Each exchange, headers and all (secrets redacted), with its sizes and time.
  bool verbose = false;
  // No progress line, even on a terminal.
  bool quiet = false;
};

// Adds -v/--verbose and -q/--quiet to `command`, storing into `verbosity`.
void AddVerbosityOptions(CLI::App& command, Verbosity& verbosity);

}  // namespace hvkweb

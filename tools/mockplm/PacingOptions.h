// The command-line options of a slow link, shared by the programs that serve the mock server.
#pragma once

#include "MockPlmServer.h"

namespace CLI {
class App;
}

namespace mockplm {

// Adds --rate and --delay to `command`, storing into `options`.
void AddPacingOptions(CLI::App& command, Options& options);

}  // namespace mockplm

// The command line of the programs that serve the mock server: `mockplm` parses it, and
// `hvkweb mock-server` parses the same options and hands them on to `mockplm`.
#pragma once

#include <string>
#include <vector>

#include "MockPlmServer.h"

namespace CLI {
class App;
}

namespace mockplm {

struct ServeSettings {
  // A program faces any client it is shown to: its body limit is finite by default.
  Options options = [] {
    Options limited;
    limited.maxBodyBytes = std::size_t{256} << 20;
    return limited;
  }();
  // The dataset's file; empty: the built-in sample.
  std::string dataFile;
  bool noCompress = false;
};

// Adds the serving options to `command`, storing into `settings`.
void AddServeOptions(CLI::App& command, ServeSettings& settings);

// The arguments, program name left out, that make `mockplm` serve as `settings` say.
std::vector<std::string> ServeArguments(const ServeSettings& settings);

}  // namespace mockplm

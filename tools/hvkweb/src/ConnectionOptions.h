// The options of every command that talks to a PLM server, and where they come from.
#pragma once

#include <cstdint>
#include <string>

#include "QORHttpSettings.h"
#include "Verbosity.h"

namespace CLI {
class App;
}

namespace hvkweb {

struct ConnectionOptions {
  // protocol://host:port/uri; empty when replaying.
  std::string server;
  std::string securityContext;
  // Bound on each HTTP exchange.
  double timeoutSeconds = 30;
  std::string caBundle;
  std::string cookieFile;
  // Bound on each answer body, decoded.
  std::uint64_t maxAnswerBytes = QORHttpSettings{}.maxAnswerBytes;
  Verbosity verbosity;
};

// Adds --server, --security-context, --timeout, --max-answer, --cacert and --cookie-file
// (with their environment fallbacks), -v and -q to `command`, storing into `options`.
void AddConnectionOptions(CLI::App& command, ConnectionOptions& options);

// Whether the module answers every request from the simulator file instead of a server.
bool ReplaySelected();
// The simulator file that a replay reads.
std::string ReplayFile();

}  // namespace hvkweb

// The options of every command that talks to a PLM server, and where they come from.
#pragma once

#include <cstdint>
#include <string>

#include "QORHttpSettings.h"
#include "StateScope.h"
#include "Verbosity.h"

namespace CLI {
class App;
}

namespace hvkweb {

struct ConnectionOptions {
  // protocol://host:port/uri; empty when replaying.
  std::string server;
  std::string securityContext;
  // Bound on making a connection.
  double connectTimeoutSeconds = 10;
  // An exchange in which no byte moved for this long fails.
  double timeoutSeconds = 30;
  // Bound on each whole exchange (and on drawing a graph); 0: none.
  double maxTimeSeconds = 0;
  QORHttpVersion httpVersion = QORHttpVersion::kNegotiate;
  // Empty: the environment's proxies, which never serve loopback.
  std::string proxy;
  std::string noProxy;
  std::string caBundle;
  std::string cookieFile;
  // Bound on each answer body, decoded.
  std::uint64_t maxAnswerBytes = QORHttpSettings{}.maxAnswerBytes;
  Verbosity verbosity;
  // --replay: the folder of the simulator file that answers instead of a server; empty: the
  // replay variables of the environment, if set.
  std::string replayFolder;
  // --profile: the named server of the configuration file that fills what was not given.
  std::string profile;
  // The profile's ids a request; 0: it names none.
  std::size_t profileBatch = 0;
};

// Adds --server, --security-context, --connect-timeout, --timeout, --max-time, --http1.1,
// --http2-prior-knowledge, --proxy, --noproxy, --max-answer, --cacert and --cookie-file (with
// their environment fallbacks), --profile, -v and -q to `command`, storing into `options`.
void AddConnectionOptions(CLI::App& command, ConnectionOptions& options);

// Adds --replay DIR to `command`, storing into `options`.
void AddReplayOption(CLI::App& command, ConnectionOptions& options);

// Selects the replay of `folder` for the module, which reads it from its variables: the
// process's, or in the thread's scope the calling thread's alone.
void SelectReplay(const std::string& folder, StateScope scope = StateScope::kProcess);

// Hides the replay variables from the calling thread: it asks a server, whatever the
// process's environment selects.
void HideReplay();

// Whether SelectReplay chose the replay on this thread, rather than the environment.
bool ReplayByOption();

// Why the environment selects no replay while it names one: the replay variable that is
// missing beside the one set; empty when both or neither are set.
std::string HalfSelectedReplay();

// Whether the module answers every request from the simulator file instead of a server.
bool ReplaySelected();
// The simulator file that a replay reads.
std::string ReplayFile();

}  // namespace hvkweb

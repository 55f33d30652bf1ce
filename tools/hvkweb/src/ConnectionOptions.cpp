/*
 * Declares the connection options on a CLI11 command and manages the choice of a replay in place
 * of a server. Parsing writes straight into the caller's ConnectionOptions. The replay choice
 * lives in variables instead: SelectReplay sets them for the process or for one thread, and
 * ReplaySelected, HalfSelectedReplay and ReplayFile read them back through QORGetEnv, so a
 * selection has to come before those questions. A thread-local flag beside the variables records
 * only that the choice came from SelectReplay.
 */
#include "ConnectionOptions.h"

#include <CLI/CLI.hpp>
#include <cstdlib>

#include "CliChecks.h"
#include "Profiles.h"
#include "QORGetEnv.h"
#include "QORHvkSimulatorFile.h"
#include "QORHvkWireFormat.h"

namespace hvkweb {

namespace {

// The options are bound by reference, here and in the functions below, so `options` must outlive
// the parsing of the command line.
void AddTimeoutOptions(CLI::App& command, ConnectionOptions& options) {
  command
      .add_option("--connect-timeout", options.connectTimeoutSeconds,
                  "Bound on making each connection (name, TCP, TLS, a proxy's tunnel), in seconds (at most 86400)")
      ->check(TimeoutSecondsCheck())
      ->type_name("SECONDS")
      ->capture_default_str();
  command
      .add_option("--timeout", options.timeoutSeconds,
                  "An exchange fails when no byte moved for this long, in seconds (at most 86400; whole "
                  "seconds, a fraction counts as one more)")
      ->check(TimeoutSecondsCheck())
      ->type_name("SECONDS")
      ->capture_default_str();
  // No default is captured for the help here: the field's 0 stands for no bound, which the
  // description already says in words.
  command
      .add_option("--max-time", options.maxTimeSeconds,
                  "Bound on each whole exchange, in seconds (at most 86400); without it none")
      ->check(TimeoutSecondsCheck())
      ->type_name("SECONDS");
}

void AddProxyOptions(CLI::App& command, ConnectionOptions& options) {
  // The callback runs only when the flag is given, so without either flag httpVersion keeps its
  // kNegotiate. The option is kept in a variable because the next flag names it as its opposite;
  // CLI11 applies an exclusion in both directions and rejects a command line with both.
  CLI::Option* http11 = command.add_flag_callback(
      "--http1.1", [&options] { options.httpVersion = QORHttpVersion::kHttp11; },
      "Speak HTTP/1.1 only (by default HTTP/2 over TLS when the server offers it)");
  command
      .add_flag_callback(
          "--http2-prior-knowledge", [&options] { options.httpVersion = QORHttpVersion::kHttp2PriorKnowledge; },
          "Speak HTTP/2 from the first byte, also in clear text (a server that speaks only HTTP/2)")
      ->excludes(http11);
  command
      .add_option("--proxy", options.proxy,
                  "Proxy for every request, loopback servers included: [scheme://][user:password@]host[:port]; "
                  "without it the environment's (http_proxy, https_proxy, all_proxy), never for loopback")
      ->check(ProxyUrlCheck())
      ->type_name("URL");
  command
      .add_option("--noproxy", options.noProxy,
                  "Hosts reached without a proxy, as curl's NO_PROXY: names (covering their subdomains), "
                  "addresses, address/bits, or * for all")
      ->check(PlainTextCheck())
      ->type_name("LIST");
}

}  // namespace

void AddConnectionOptions(CLI::App& command, ConnectionOptions& options) {
  // The environment variable counts only when the option is not on the command line. The option is
  // not marked as required, because a replay runs without a server.
  command
      .add_option("--server", options.server,
                  "The PLM server, protocol://host:port/uri (the uri may be empty)")
      ->envname("HVKWEB_SERVER")
      ->type_name("URL")
      ->check(ServerUrlCheck());
  command.add_option("--security-context", options.securityContext, "The SecurityContext header's value")
      ->envname("HVKWEB_SECURITY_CONTEXT")
      ->check(HeaderValueCheck())
      ->type_name("TEXT");
  AddTimeoutOptions(command, options);
  // A transform, unlike a check, may replace the typed text before it is converted to the integer
  // field: 64K has to arrive there as 65536.
  command
      .add_option("--max-answer", options.maxAnswerBytes,
                  "Largest answer body taken, decoded: bytes, or with K, M or G (powers of 1024); "
                  "the CSRF answer never takes more than 1M")
      ->transform(ByteSizeTransform())
      ->type_name("SIZE")
      ->capture_default_str();
  AddProxyOptions(command, options);
  command
      .add_option("--cacert", options.caBundle,
                  "CA bundle (PEM) to verify https servers with; without it CURL_CA_BUNDLE, SSL_CERT_FILE and "
                  "SSL_CERT_DIR are read as curl reads them")
      ->check(ReadableFileCheck())
      ->type_name("FILE");
  command
      .add_option("--cookie-file", options.cookieFile,
                  "Netscape-format cookie file loaded into the session (a browser login)")
      ->check(ReadableFileCheck())
      ->type_name("FILE");
  AddVerbosityOptions(command, options.verbosity);
  AddProfileOption(command, options);
}

void AddReplayOption(CLI::App& command, ConnectionOptions& options) {
  // Parsing only stores the folder; nothing is replayed until SelectReplay is called with it. The
  // help text takes the file and variable names from the wire format's constants, so it follows
  // them when they change.
  command
      .add_option("--replay", options.replayFolder,
                  std::string("Answer from DIR/") + qorwire::SimulatorFileName() + " (as made by record) instead of a "
                      "server; the same as setting " + qorwire::kReplayInputVariable + " and " +
                      qorwire::kReplayCreateVariable + " (to anything) and " + qorwire::kReplayFolderVariable + "=DIR")
      ->check(PlainTextCheck())
      ->type_name("DIR");
}

namespace {

// Each thread has its own flag, which starts as false. A thread therefore does not inherit the
// choice of the thread that started it, even when the variables were set for the whole process.
bool& ReplayChosenByOption() {
  thread_local bool chosen = false;
  return chosen;
}

}  // namespace

bool ReplayByOption() { return ReplayChosenByOption(); }

// In the process's scope this calls setenv, which must not run while another thread reads the
// environment; select such a replay before starting threads.
void SelectReplay(const std::string& folder, StateScope scope) {
  ReplayChosenByOption() = true;
  // The module reads the replay from its variables at each request: they are its interface.
  const char* const values[] = {"1", "1", folder.c_str()};
  // The values pair with kReplayVariables by position. The assertion catches a differing count but
  // not a changed order: the folder has to stay at the place of the folder's variable.
  static_assert(std::size(values) == std::size(qorwire::kReplayVariables));
  for (std::size_t i = 0; i < std::size(values); ++i) {
    const char* const name = qorwire::kReplayVariables[i];
    // Short of memory the thread's replay stays unselected, and the session finds no server.
    if (scope == StateScope::kThread) (void)QORSetThreadEnv(name, values[i]);
    else (void)setenv(name, values[i], 1);
  }
}

// Clears the flag together with the variables, so that ReplayByOption and the variables agree. The
// process's own environment is not modified.
void HideReplay() {
  ReplayChosenByOption() = false;
  for (const char* name : qorwire::kReplayVariables) (void)QORSetThreadEnv(name, nullptr);
}

// Only a null from QORGetEnv counts as unset; the values themselves are not looked at. With the
// input variable set and the create variable missing, the text names input as set and create as
// the one to add.
std::string HalfSelectedReplay() {
  const bool input = QORGetEnv(qorwire::kReplayInputVariable) != nullptr;
  const bool create = QORGetEnv(qorwire::kReplayCreateVariable) != nullptr;
  if (input == create) return {};
  const char* set = input ? qorwire::kReplayInputVariable : qorwire::kReplayCreateVariable;
  const char* unset = input ? qorwire::kReplayCreateVariable : qorwire::kReplayInputVariable;
  return std::string(set) + " is set but " + unset + " is not: a replay needs both (or give --replay DIR)";
}

// The folder variable is not part of the condition: ReplayFile copes without it.
bool ReplaySelected() {
  return QORGetEnv(qorwire::kReplayInputVariable) && QORGetEnv(qorwire::kReplayCreateVariable);
}

// An unset folder is passed on as an empty string, so that no null pointer reaches the path
// function.
std::string ReplayFile() {
  const char* dir = QORGetEnv(qorwire::kReplayFolderVariable);
  return qorwire::SimulatorFilePath(dir != nullptr ? dir : "");
}

}  // namespace hvkweb

/*
 * Declares the options for reaching a PLM server and tells whether the module replays from a
 * simulator file instead. Values are checked while the command line is parsed, so a malformed URL
 * is refused before a command runs. The replay functions look at the environment at every call and
 * do not depend on the parsed options.
 */
#include "ConnectionOptions.h"

#include <CLI/CLI.hpp>

#include "CliChecks.h"
#include "QORGetEnv.h"
#include "QORHvkSimulatorFile.h"
#include "QORHvkWireFormat.h"
#include "ServerUrl.h"

namespace hvkweb {

void AddConnectionOptions(CLI::App& command, ConnectionOptions& options) {
  command
      .add_option("--server", options.server,
                  "The PLM server, protocol://host:port/uri (the uri may be empty)")
      ->envname("HVKWEB_SERVER")
      ->type_name("URL")
      ->check([](const std::string& text) {
        // The parsed parts are dropped and options.server keeps the URL as text. CLI11 takes an
        // empty answer as accepted and a non-empty one as the error message.
        ServerUrl url;
        std::string error;
        return ParseServerUrl(text, url, error) ? std::string() : error;
      });
  command.add_option("--security-context", options.securityContext, "The SecurityContext header's value")
      ->envname("HVKWEB_SECURITY_CONTEXT")
      ->check(HeaderValueCheck())
      ->type_name("TEXT");
  command
      .add_option("--timeout", options.timeoutSeconds,
                  "Bound on each HTTP exchange, in seconds (at most 86400)")
      ->check(TimeoutSecondsCheck())
      ->type_name("SECONDS")
      ->capture_default_str();
  // A transform rather than a check, because the text itself must change before it is converted to
  // a number: 2K becomes 2048.
  command
      .add_option("--max-answer", options.maxAnswerBytes,
                  "Largest answer body taken, decoded: bytes, or with K, M or G (powers of 1024); "
                  "the CSRF answer never takes more than 1M")
      ->transform(ByteSizeTransform())
      ->type_name("SIZE")
      ->capture_default_str();
  command.add_option("--cacert", options.caBundle, "CA bundle (PEM) to verify https servers with")
      ->check(ReadableFileCheck())
      ->type_name("FILE");
  command
      .add_option("--cookie-file", options.cookieFile,
                  "Netscape-format cookie file loaded into the session (a browser login)")
      ->check(ReadableFileCheck())
      ->type_name("FILE");
  AddVerbosityOptions(command, options.verbosity);
}

// Both variables are needed. Their text is not compared here, so a value of 0 is not told from 1.
bool ReplaySelected() {
  return QORGetEnv(qorwire::kReplayInputVariable) && QORGetEnv(qorwire::kReplayCreateVariable);
}

std::string ReplayFile() {
  // A std::string cannot be made from a null pointer, so an unset folder is passed on as an empty
  // one.
  const char* dir = QORGetEnv(qorwire::kReplayFolderVariable);
  return qorwire::SimulatorFilePath(dir != nullptr ? dir : "");
}

}  // namespace hvkweb

/*
 * Runs the mock PLM server as a program of its own, with the parsed options turned back into its
 * arguments, and waits until it ends. A failed start or a nonzero end gives kExitFailed.
 */
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "CliChecks.h"
#include "Commands.h"
#include "Errors.h"
#include "MockServerProcess.h"
#include "ServeOptions.h"

namespace hvkweb {

namespace {

// The server runs as the mockplm program, so hvkweb carries none of its libraries.
int Serve(const mockplm::ServeSettings& settings) {
  MockServerProcess server;
  std::string error;
  if (!server.Start(mockplm::ServeArguments(settings), false, error)) return ReportError(kExitFailed, error, E_FAIL);
  return server.ServeUntilSignal() == 0 ? kExitOk : kExitFailed;
}

}  // namespace

Command AddMockServerCommand(CLI::App& app) {
  auto settings = std::make_shared<mockplm::ServeSettings>();
  CLI::App* command = app.add_subcommand(
      "mock-server", "Serve the mock PLM server (CSRF and version-graph resources) until SIGINT or SIGTERM");
  mockplm::AddServeOptions(*command, *settings);
  // get_option throws for a name that is not registered, so this must follow AddServeOptions, and
  // the three names must match the options added there.
  for (const char* file : {"--data", "--cert", "--key"}) command->get_option(file)->check(ExistingFileCheck());
  return {command, [settings] { return Serve(*settings); }};
}

}  // namespace hvkweb

#include "HvkwebApp.h"

#include <CLI/CLI.hpp>
#include <exception>

#include "Commands.h"
#include "Errors.h"

namespace hvkweb {

namespace {

std::string UsageFailure(const CLI::App*, const CLI::Error& error) {
  return "hvkweb: error: " + std::string(error.what()) + " (" + HexCode(E_INVALIDARG) +
         ")\nRun 'hvkweb --help' or 'hvkweb COMMAND --help' for more information.\n";
}

}  // namespace

int RunHvkweb(int argc, char** argv) {
  CLI::App app(
      "Drives the QORHvkWeb module the way the platform does: against a PLM server, the bundled "
      "mock server or a simulator file.",
      "hvkweb");
  app.set_version_flag("--version", "hvkweb " HVKWEB_VERSION);
  // Subcommands copy the failure message when they are added, so it comes first.
  app.failure_message(UsageFailure);
  app.require_subcommand(1);
  const std::vector<Command> commands = {AddDemoCommand(app),       AddVersionsCommand(app),
                                         AddRequestCommand(app),    AddRecordCommand(app),
                                         AddMockServerCommand(app), AddCompletionCommand(app),
                                         AddManCommand(app)};
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? kExitOk : kExitUsage;
  }
  try {
    for (const Command& command : commands) {
      if (command.app->parsed()) return command.run();
    }
  } catch (const std::exception& error) {
    return ReportError(kExitFailed, error.what(), E_FAIL);
  }
  return kExitUsage;
}

}  // namespace hvkweb

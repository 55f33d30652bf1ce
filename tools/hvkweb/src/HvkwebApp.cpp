#include "HvkwebApp.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#include "CommandExamples.h"
#include "Commands.h"
#include "Errors.h"
#include "UnknownArgument.h"

namespace hvkweb {

namespace {

// The command that the parse reached, if any: the usage error lies in its arguments.
std::string TypedCommand(const CLI::App& app) {
  if (app.get_parent() != nullptr) return app.get_name();
  const std::vector<const CLI::App*> typed = app.get_subcommands([](const CLI::App* sub) { return sub->parsed(); });
  return typed.empty() ? std::string() : typed.front()->get_name();
}

std::string UsageText(const std::string& what, const std::string& command) {
  return UsageErrorLine(what, command) + "Run 'hvkweb --help' or 'hvkweb COMMAND --help' for more information.\n";
}

std::string UsageFailure(const CLI::App* app, const CLI::Error& error) {
  return UsageText(error.what(), app != nullptr ? TypedCommand(*app) : std::string());
}

}  // namespace

int RunHvkweb(int argc, char** argv) {
  CLI::App app(
      "Drives the QORHvkWeb module the way the platform does: against a PLM server, the bundled "
      "mock server or a simulator file.",
      "hvkweb");
  app.set_version_flag("-V,--version", "hvkweb " HVKWEB_VERSION);
  // Subcommands copy the failure message when they are added, so it comes first.
  app.failure_message(UsageFailure);
  app.require_subcommand(1);
  const std::vector<Command> commands = {AddDemoCommand(app),       AddVersionsCommand(app),
                                         AddRequestCommand(app),    AddRecordCommand(app),
                                         AddMockServerCommand(app), AddDoctorCommand(app),
                                         AddCompletionCommand(app), AddManCommand(app),
                                         AddHelpCommand(app)};
  app.footer(ExamplesSection(ExamplesOf("")));
  // Below what a command's footer tells already, such as doctor's steps.
  for (const Command& command : commands) {
    const std::string told = command.app->get_footer();
    command.app->footer(told + (told.empty() ? "" : "\n") + ExamplesSection(ExamplesOf(command.app->get_name())));
  }
  // Asked for nothing, hvkweb shows what it can do.
  if (argc <= 1) {
    std::cout << app.help();
    return kExitOk;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (const std::string unknown = DescribeUnknownArgument(app); !unknown.empty()) {
      std::cerr << UsageText(unknown, TypedCommand(app));
      return kExitUsage;
    }
    return app.exit(error) == 0 ? kExitOk : kExitUsage;
  }
  try {
    for (const Command& command : commands) {
      if (!command.app->parsed()) continue;
      NoteCommand(command.app->get_name());
      return command.run();
    }
  } catch (const std::exception& error) {
    return ReportError(kExitFailed, error.what(), E_FAIL);
  }
  return kExitUsage;
}

}  // namespace hvkweb

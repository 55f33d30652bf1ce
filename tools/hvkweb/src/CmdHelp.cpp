#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "CliChecks.h"
#include "Commands.h"
#include "Errors.h"

namespace hvkweb {

Command AddHelpCommand(CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) names.push_back(sub->get_name());
  names.push_back("help");
  auto asked = std::make_shared<std::string>();
  CLI::App* command = app.add_subcommand("help", "Print the help of hvkweb, or of COMMAND with its examples");
  command->add_option("COMMAND", *asked, "The command to tell of")->check(ChoiceCheck(names));
  // Once a command is parsed, the application's help() tells of that command, so the
  // program's own help comes from the formatter. A command's usage line is named with the
  // program's, as its own --help has it.
  return {command, [&app, asked] {
            std::cout << (asked->empty() ? app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal)
                                         : app.get_subcommand(*asked)->help(app.get_name()));
            return kExitOk;
          }};
}

}  // namespace hvkweb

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
  auto asked = std::make_shared<std::string>();
  CLI::App* command = app.add_subcommand("help", "Print the help of hvkweb, or of COMMAND with its examples");
  command->add_option("COMMAND", *asked, "The command to tell of")->check(ChoiceCheck(names));
  return {command, [&app, asked] {
            std::cout << (asked->empty() ? app.help() : app.get_subcommand(*asked)->help());
            return kExitOk;
          }};
}

}  // namespace hvkweb

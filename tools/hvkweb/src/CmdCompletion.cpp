/*
 * Adds the commands that print a completion script and the manual page. Both return a callback
 * that describes the application only when it runs and writes the text to standard output.
 */
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "CliChecks.h"
#include "CliDescription.h"
#include "Commands.h"
#include "CompletionScripts.h"
#include "Errors.h"
#include "ManPage.h"

namespace hvkweb {

Command AddCompletionCommand(CLI::App& app) {
  // Parsing fills this string after the function has returned, so the callback shares its
  // ownership.
  auto shell = std::make_shared<std::string>();
  CLI::App* command = app.add_subcommand(
      "completion", "Print a completion script for bash or zsh, made from these commands and options");
  command->add_option("SHELL", *shell, "bash, or zsh")->required()->check(ChoiceCheck({"bash", "zsh"}));
  // The application is walked when the command runs, so the script has every command.
  return {command, [&app, shell] {
            const CliCommand program = DescribeCli(app);
            // ChoiceCheck admits just the two names, so anything but zsh is bash.
            std::cout << (*shell == "zsh" ? ZshCompletion(program) : BashCompletion(program));
            return kExitOk;
          }};
}

Command AddManCommand(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "man", "Print the manual page hvkweb(1) in roff, made from these commands and options");
  return {command, [&app] {
            std::cout << ManPage(DescribeCli(app), app.version());
            return kExitOk;
          }};
}

}  // namespace hvkweb

#include "UnknownArgument.h"

#include <CLI/CLI.hpp>

#include "NearestName.h"

namespace hvkweb {

namespace {

std::vector<std::string> OptionNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
  }
  return names;
}

std::vector<std::string> CommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
    names.push_back(command->get_name());
  return names;
}

std::string WithHint(std::string what, const std::string& nearest) {
  return nearest.empty() ? what : what + "; did you mean '" + nearest + "'?";
}

// The first app of the parsed chain, from hvkweb to its command, left with arguments it
// does not know; CLI11 tells of that app's first.
const CLI::App* AppWithLeftovers(const CLI::App& app) {
  for (const CLI::App* at = &app; at != nullptr;) {
    if (!at->remaining().empty()) return at;
    const std::vector<CLI::App*> parsed = at->get_subcommands();
    at = parsed.empty() ? nullptr : parsed.front();
  }
  return nullptr;
}

}  // namespace

std::string DescribeUnknownArgument(const CLI::App& app) {
  // An unknown option is the cause whatever CLI11 noticed first (a required option that
  // it took for another one, say); without a command, CLI11 only says that one is required.
  const CLI::App* leftovers = AppWithLeftovers(app);
  if (leftovers == nullptr) return {};
  const std::string argument = leftovers->remaining().front();
  if (argument.starts_with('-')) {
    const std::string option = argument.substr(0, argument.find('='));
    return WithHint(leftovers->get_name() + " has no option '" + option + "'",
                    NearestName(option, OptionNames(*leftovers)));
  }
  if (leftovers != &app || !app.get_subcommands().empty()) return {};
  return WithHint("unknown command '" + argument + "'", NearestName(argument, CommandNames(app)));
}

}  // namespace hvkweb

#include "CliDescription.h"

#include <CLI/CLI.hpp>

#include "CliChecks.h"
#include "CommandExamples.h"

namespace hvkweb {

namespace {

// The type name that an option was given, without the ":description" of each validator
// that CLI11 adds behind it.
std::string PlainTypeName(CLI::Option& option) {
  // With a ChoiceCheck the type name reads like "FORMAT:{a,b}"; the collected ":{a,b}" is cut off
  // and "FORMAT" remains. Asking for an index past the last validator throws, which ends the loop.
  std::string added;
  for (int index = 0;; ++index) {
    try {
      const std::string description = option.get_validator(index)->get_description();
      if (!description.empty()) added += ":" + description;
    } catch (const CLI::OptionNotFound&) {
      break;
    }
  }
  std::string name = option.get_type_name();
  if (name.ends_with(added)) name.resize(name.size() - added.size());
  return name;
}

// Choices are looked at first, so they decide even when the type name is FILE or DIR.
ValueKind KindOf(const std::string& typeName, const std::vector<std::string>& choices) {
  if (!choices.empty()) return ValueKind::kChoice;
  if (typeName == "FILE") return ValueKind::kFile;
  if (typeName == "DIR") return ValueKind::kDir;
  return ValueKind::kText;
}

CliOption DescribeOption(CLI::Option& option) {
  CliOption described;
  if (option.get_positional()) described.names.push_back(option.get_name(true));
  for (const std::string& name : option.get_snames()) described.names.push_back("-" + name);
  for (const std::string& name : option.get_lnames()) described.names.push_back("--" + name);
  described.description = option.get_description();
  described.choices = ChoicesOf(option);
  // A flag expects no value, whatever its type size.
  if (option.get_items_expected_max() > 0) {
    const std::string typeName = PlainTypeName(option);
    described.value = KindOf(typeName, described.choices);
    if (!option.get_positional()) described.typeName = typeName;
  }
  described.defaultValue = option.get_default_str();
  described.envName = option.get_envname();
  described.required = option.get_required();
  // CLI11 uses this size for an unlimited count, so an option with a small fixed maximum does not
  // count as repeated.
  described.repeated = option.get_items_expected_max() >= CLI::detail::expected_max_vector_size;
  return described;
}

// CLI11 hides what has no group.
bool Hidden(const std::string& group) { return group.empty(); }

// The options of `app` and of its option groups (its unnamed subcommands) go to `command`,
// its named subcommands to `command.subcommands`.
void Describe(CLI::App& app, CliCommand& command) {
  for (CLI::Option* option : app.get_options()) {
    if (Hidden(option->get_group())) continue;
    CliOption described = DescribeOption(*option);
    (option->get_positional() ? command.positionals : command.options).push_back(std::move(described));
  }
  for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) {
    if (sub->get_name().empty()) {
      Describe(*sub, command);
      continue;
    }
    if (Hidden(sub->get_group())) continue;
    CliCommand subcommand;
    subcommand.name = sub->get_name();
    subcommand.description = sub->get_description();
    subcommand.examples = ExamplesOf(subcommand.name);
    Describe(*sub, subcommand);
    command.subcommands.push_back(std::move(subcommand));
  }
}

}  // namespace

CliCommand DescribeCli(CLI::App& app) {
  CliCommand command;
  command.name = app.get_name();
  command.description = app.get_description();
  command.examples = ExamplesOf("");
  Describe(app, command);
  return command;
}

// The positional must have a name, which DescribeOption gives it.
std::string PositionalSynopsis(const CliOption& positional) {
  return positional.names.front() + (positional.repeated ? "..." : "");
}

}  // namespace hvkweb

// hvkweb's commands and options as its CLI11 application holds them, for what must
// follow them wherever they change: the shell completion scripts and the manual page.
//
// An option's value is a file name when its type name is FILE, a folder when it is DIR,
// one of a list when it has a ChoiceCheck, and free text otherwise.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace hvkweb {

enum class ValueKind { kNone, kText, kFile, kDir, kChoice };

struct CliOption {
  // "-h", "--help"; a positional's one name as the help shows it, such as "ID".
  std::vector<std::string> names;
  std::string description;
  // What the help shows after an option's names, such as "URL"; empty for a flag and
  // for a positional.
  std::string typeName;
  ValueKind value = ValueKind::kNone;
  std::vector<std::string> choices;
  std::string defaultValue;
  std::string envName;
  bool required = false;
  // Takes any number of values (a positional such as ID...).
  bool repeated = false;
};

struct CliCommand {
  // The program's name for the program itself.
  std::string name;
  std::string description;
  // Named options and flags, in the order they were added.
  std::vector<CliOption> options;
  std::vector<CliOption> positionals;
  std::vector<CliCommand> subcommands;
  // Command lines that show it at work.
  std::vector<std::string> examples;
};

// The description of `app` and its subcommands, all of them.
CliCommand DescribeCli(CLI::App& app);

// "ID..." or "PATH", for a usage line.
std::string PositionalSynopsis(const CliOption& positional);

}  // namespace hvkweb

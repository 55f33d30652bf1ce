/*
 * Builds a bash completion script as text from the description of the program. Each command
 * becomes one branch of a case statement, which first looks at the word before the cursor for an
 * option that takes a value, then offers option names or plain words. The script's opening lines
 * set cur, prev and command, which the branches read, so they have to come first.
 */
#include <map>

#include "CompletionScripts.h"
#include "JoinedText.h"
#include "ShellQuote.h"

namespace hvkweb {

namespace {

// Sets COMPREPLY to the values of `kind` that begin with $cur.
std::string ValueReply(ValueKind kind, const std::vector<std::string>& choices) {
  // Choices are joined with spaces and split again by compgen -W, so a choice must not contain a
  // space itself. Free text gets an empty reply, which offers nothing.
  switch (kind) {
    case ValueKind::kChoice:
      return "COMPREPLY=($(compgen -W " + ShellQuoted(Joined(choices, " ")) + " -- \"$cur\"))";
    case ValueKind::kFile:
      return "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\"))";
    case ValueKind::kDir:
      return "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- \"$cur\"))";
    case ValueKind::kText:
    case ValueKind::kNone:
      break;
  }
  return "COMPREPLY=()";
}

std::string OptionNames(const CliCommand& command) {
  std::string names;
  for (const CliOption& option : command.options) {
    for (const std::string& name : option.names) names += (names.empty() ? "" : " ") + name;
  }
  return names;
}

// A case on the word before the cursor: after an option that takes a value, its values.
std::string ValueCases(const CliCommand& command) {
  // Options whose values complete alike share a branch.
  std::map<std::string, std::string> patterns;
  // The reply text is the map key, so two options that take files end up in one branch with a
  // pattern of the form a|b. Flags are left out, because the word after them is not their value.
  for (const CliOption& option : command.options) {
    if (option.value == ValueKind::kNone) continue;
    std::string& pattern = patterns[ValueReply(option.value, option.choices)];
    for (const std::string& name : option.names) pattern += (pattern.empty() ? "" : "|") + ShellQuoted(name);
  }
  if (patterns.empty()) return "";
  std::string cases = "      case \"$prev\" in\n";
  // The return keeps the option names and words further down from replacing the reply.
  for (const auto& [reply, pattern] : patterns) cases += "        " + pattern + ") " + reply + "; return ;;\n";
  return cases + "      esac\n";
}

// What a word that is no option completes to: the subcommands, or the first positional.
std::string WordReply(const CliCommand& command) {
  // Subcommands win over positionals, and every plain word of a command completes like its first
  // positional.
  if (!command.subcommands.empty()) {
    std::vector<std::string> names;
    for (const CliCommand& sub : command.subcommands) names.push_back(sub.name);
    return ValueReply(ValueKind::kChoice, names);
  }
  if (command.positionals.empty()) return "COMPREPLY=()";
  const CliOption& first = command.positionals.front();
  return ValueReply(first.value, first.choices);
}

// The pattern goes in as it is, so the caller has to quote it.
std::string CommandBranch(const std::string& pattern, const CliCommand& command) {
  return "    " + pattern + ")\n" + ValueCases(command) + "      if [[ \"$cur\" == -* ]]; then\n" +
         "        COMPREPLY=($(compgen -W " + ShellQuoted(OptionNames(command)) + " -- \"$cur\"))\n" +
         "      else\n        " + WordReply(command) + "\n      fi\n      ;;\n";
}

}  // namespace

std::string BashCompletion(const CliCommand& program) {
  const std::string function = "_" + program.name;
  // Empty for a program without subcommands; the search loop is then left out, as a case branch
  // cannot have an empty pattern.
  const std::string commands =
      Joined(program.subcommands, "|", [](const CliCommand& sub) { return ShellQuoted(sub.name); });

  std::string script = "# bash completion for " + program.name + ", made by `" + program.name +
                       " completion bash` from its own commands and options.\n";
  script += function + "() {\n";
  script += "  local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"\" command=\"\" i\n";
  script += "  (( COMP_CWORD > 0 )) && prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n";
  script += "  # bash splits --name=value at the '=': complete the value of --name.\n";
  script += "  if [[ \"$cur\" == \"=\" ]]; then\n    cur=\"\"\n";
  // For --format=js the words are --format, = and js: cur is js and prev is =, so the option is
  // two words back. Right after the =, cur is the = itself and prev is already --format.
  script += "  elif [[ \"$prev\" == \"=\" ]] && (( COMP_CWORD > 1 )); then\n";
  script += "    prev=\"${COMP_WORDS[COMP_CWORD-2]}\"\n  fi\n";
  if (!commands.empty()) {
    // The loop stops before the word at the cursor, so a subcommand name still being typed does
    // not select its branch.
    script += "  for ((i = 1; i < COMP_CWORD; i++)); do\n";
    script += "    case \"${COMP_WORDS[i]}\" in\n      " + commands +
              ") command=\"${COMP_WORDS[i]}\"; break ;;\n    esac\n  done\n";
  }
  script += "  case \"$command\" in\n";
  // The branch for an empty command: no subcommand stands before the cursor yet, so the program's
  // own options and subcommand names are offered.
  script += CommandBranch("\"\"", program);
  for (const CliCommand& sub : program.subcommands) script += CommandBranch(ShellQuoted(sub.name), sub);
  script += "  esac\n}\n";
  return script + "complete -F " + function + " " + program.name + "\n";
}

}  // namespace hvkweb

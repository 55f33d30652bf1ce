/*
 * Builds the text of a zsh completion script from a program's command tree. Options and
 * positionals become shell-quoted words of `_arguments` calls: one call for the program itself,
 * then one for each subcommand inside a `case`. The generated function runs the root call first,
 * and the state which that call sets decides whether subcommand names are offered or the chosen
 * subcommand's own arguments. Text is escaped for the completion functions before it is quoted for
 * the shell, because the shell takes its layer off first.
 */
#include "CompletionScripts.h"
#include "JoinedText.h"
#include "ShellQuote.h"

namespace hvkweb {

namespace {

// `text` with `special` characters behind a backslash, as _arguments reads them.
std::string Escaped(const std::string& text, const std::string& special) {
  std::string escaped;
  for (const char c : text) {
    // A backslash is escaped whatever `special` holds, or one already in the text would swallow
    // the character after it. With ":" as `special`, `a:b\c` becomes `a\:b\\c`.
    if (c == '\\' || special.find(c) != std::string::npos) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string Action(ValueKind kind, const std::vector<std::string>& choices) {
  switch (kind) {
    case ValueKind::kChoice:
      return "(" + Joined(choices, " ", [](const std::string& choice) { return Escaped(choice, " ()"); }) + ")";
    case ValueKind::kFile:
      return "_files";
    case ValueKind::kDir:
      return "_files -/";
    case ValueKind::kText:
    case ValueKind::kNone:
      break;
  }
  // A lone blank as the action makes zsh show the message but offer no matches, which suits free
  // text.
  return " ";
}

// ":MESSAGE:ACTION" of a value: the message is the option's type name or the positional's name.
std::string ValueDescription(const CliOption& option) {
  // An option without a type name must have at least one name, since `front()` is then called on
  // the list.
  return ":" + Escaped(option.typeName.empty() ? option.names.front() : option.typeName, ":") + ":" +
         Action(option.value, option.choices);
}

// One _arguments word per name, such as '--server=[The PLM server]:URL: '; the names of
// one option exclude each other, and a repeatable option may come again.
std::string OptionArguments(const CliOption& option) {
  // For the names -s and --server this is "(-s --server)": once either is on the line, neither is
  // offered again.
  const std::string exclusions = option.names.size() > 1 ? "(" + Joined(option.names, " ") + ")" : "";
  std::string words;
  for (const std::string& name : option.names) {
    // The star takes the place of the exclusions, which would keep a repeatable option from coming
    // again.
    std::string word = (option.repeated ? "*" : exclusions) + name;
    // "=" lets the value follow a long name after an equals sign or as the next word; "+" lets it
    // follow a short name directly or as the next word.
    if (option.value != ValueKind::kNone) word += name.starts_with("--") ? "=" : "+";
    word += "[" + Escaped(option.description, "[]") + "]";
    if (option.value != ValueKind::kNone) word += ValueDescription(option);
    words += " \\\n      " + ShellQuoted(word);
  }
  return words;
}

// A leading star makes the description cover all remaining arguments; without it, it stands for
// the next one only.
std::string PositionalArgument(const CliOption& positional) {
  return " \\\n      " + ShellQuoted((positional.repeated ? "*" : "") + ValueDescription(positional));
}

std::string CommandArguments(const CliCommand& command) {
  std::string arguments = "_arguments";
  for (const CliOption& option : command.options) arguments += OptionArguments(option);
  for (const CliOption& positional : command.positionals) arguments += PositionalArgument(positional);
  return arguments;
}

}  // namespace

std::string ZshCompletion(const CliCommand& program) {
  const std::string function = "_" + program.name;
  std::string script = "#compdef " + program.name + "\n# zsh completion for " + program.name + ", made by `" +
                       program.name + " completion zsh` from its own commands and options.\n\n";
  script += function + "() {\n  local curcontext=\"$curcontext\" state line\n  local -a commands\n";
  script += "  commands=(";
  // `_describe` splits each entry at its first unescaped colon, so the name's colons are escaped
  // and the description's can stay.
  for (const CliCommand& sub : program.subcommands)
    script += "\n    " + ShellQuoted(Escaped(sub.name, ":") + ":" + sub.description);
  script += "\n  )\n";
  std::string root = "_arguments -C";
  for (const CliOption& option : program.options) root += OptionArguments(option);
  // The double colon in `*::` narrows `$words` to the remaining arguments, so that `$words[1]` in
  // the inner `case` is the subcommand's name.
  script += "  " + root + " \\\n      '1: :->command' \\\n      '*:: :->argument' && return\n";
  script += "  case $state in\n    command)\n      _describe -t commands " +
            ShellQuoted(program.name + " command") + " commands\n      ;;\n";
  script += "    argument)\n      case $words[1] in\n";
  for (const CliCommand& sub : program.subcommands)
    script += "        " + ShellQuoted(sub.name) + ")\n          " + CommandArguments(sub) + "\n          ;;\n";
  script += "      esac\n      ;;\n  esac\n}\n\n";
  // Zsh autoloads the script as the body of the function, so the first completion must also call
  // what it has just defined.
  return script + function + " \"$@\"\n";
}

}  // namespace hvkweb

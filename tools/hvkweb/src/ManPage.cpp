/*
 * Builds the manual page as one string from the command tree, section by section, and writes no
 * file. ManPage sets the order; the helpers each return a finished piece of roff that ends with a
 * line feed, or the words that go into one. Text taken from the description passes through Roff,
 * and option names through RoffName, before it is joined with markup. The fixed texts written here
 * are already roff and are added as they stand.
 */
#include "ManPage.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "Errors.h"
#include "JoinedText.h"
#include "QORHvkWireFormat.h"

namespace hvkweb {

namespace {

// Text for roff: backslashes written out, and no line that roff would take for a request.
std::string Roff(const std::string& text) {
  // Only the beginning of the whole text is checked, so it counts on text without line feeds.
  // ".toml" becomes "\&.toml"; the "\&" prints nothing, so it does no harm in the middle of a line
  // either.
  std::string roff;
  for (const char c : text) roff += c == '\\' ? std::string("\\e") : std::string(1, c);
  return roff.starts_with('.') || roff.starts_with('\'') ? "\\&" + roff : roff;
}

// An option's name as it must be typed: minus signs, not hyphens. It begins with one, so
// no dot in it ("--http1.1") can start a request.
std::string RoffName(const std::string& name) {
  std::string roff;
  for (const char c : name) roff += c == '-' ? std::string("\\-") : c == '\\' ? std::string("\\e") : std::string(1, c);
  return roff;
}

std::string Upper(std::string text) {
  // The parameter is unsigned char because toupper is undefined for negative values other than
  // EOF, which a plain char may hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// For a required positional A and an optional B, a command "cmd" that has options gives "prog cmd
// [OPTIONS] A [B]".
std::string Usage(const std::string& program, const CliCommand& command) {
  std::string usage = program + " " + command.name;
  if (!command.options.empty()) usage += " [OPTIONS]";
  for (const CliOption& positional : command.positionals) {
    const std::string word = PositionalSynopsis(positional);
    usage += " " + (positional.required ? word : "[" + word + "]");
  }
  return usage;
}

// One tagged paragraph: the line after .TP is the tag, the next one the indented text. Serves
// positionals as well as options. A default of 5 and a variable X add " (default: 5; environment:
// X)" to the description.
std::string OptionEntry(const CliOption& option) {
  std::string names =
      Joined(option.names, ", ", [](const std::string& name) { return "\\fB" + RoffName(name) + "\\fR"; });
  if (!option.typeName.empty()) names += " \\fI" + Roff(option.typeName) + "\\fR";
  std::string notes;
  if (option.required) notes += "required";
  if (!option.defaultValue.empty()) notes += (notes.empty() ? "" : "; ") + ("default: " + option.defaultValue);
  if (!option.envName.empty()) notes += (notes.empty() ? "" : "; ") + ("environment: " + option.envName);
  // Escapes description and notes together, since the default value may hold backslashes too.
  return ".TP\n" + names + "\n" + Roff(option.description + (notes.empty() ? "" : " (" + notes + ")")) + "\n";
}

// The examples as they are typed, one a line, without filling.
std::string Examples(const std::vector<std::string>& examples) {
  std::string text = ".nf\n.RS\n";
  // Each example is escaped by itself, because each begins a line of the page and could begin with
  // a dot.
  for (const std::string& example : examples) text += Roff(example) + "\n";
  return text + ".RE\n.fi\n";
}

std::string CommandSection(const std::string& program, const CliCommand& command) {
  // The quotes make the whole usage one argument of .SS. The full stop is added here, so a
  // command's description comes without one.
  std::string section = ".SS \"" + Roff(Usage(program, command)) + "\"\n" + Roff(command.description) + ".\n";
  for (const CliOption& positional : command.positionals) section += OptionEntry(positional);
  for (const CliOption& option : command.options) section += OptionEntry(option);
  // Leaves before the heading, so that no empty "Examples:" is printed.
  if (command.examples.empty()) return section;
  return section + ".PP\nExamples:\n.PP\n" + Examples(command.examples);
}

// Each environment variable that stands for an option, with the option and its commands.
std::string OptionVariables(const CliCommand& program) {
  // Keyed by variable, so a variable that several commands share gets one entry, and the entries
  // come out sorted. Only the options of subcommands are gathered, not those of the program
  // itself.
  std::map<std::string, std::pair<std::string, std::string>> variables;
  for (const CliCommand& command : program.subcommands) {
    for (const CliOption& option : command.options) {
      if (option.envName.empty()) continue;
      // The first access makes an empty pair; later commands add to the list. Commands a and b
      // that both read X end as "a, b".
      auto& [name, commands] = variables[option.envName];
      // Takes the last spelling of the option, so an option with a variable must have at least one
      // name. A later option with the same variable overwrites it.
      name = option.names.back();
      commands += (commands.empty() ? "" : ", ") + command.name;
    }
  }
  std::string text;
  for (const auto& [variable, use] : variables) {
    text += ".TP\n.B " + Roff(variable) + "\n" + "The value of \\fB" + RoffName(use.first) +
            "\\fR when it is not given (" + Roff(use.second) + ").\n";
  }
  return text;
}

std::string ExitStatus() {
  const std::pair<int, const char*> codes[] = {
      {kExitOk, "The command did its work."},
      {kExitFailed, "The command failed; its error line on stderr tells why, with the module's result "
                    "code. What it could answer may still have been printed."},
      {kExitUsage, "Bad usage: an unknown option, a missing argument, a value that is refused."},
  };
  std::string text = ".SH \"EXIT STATUS\"\n";
  // The meanings are not escaped, so they must hold no backslash and begin with neither a dot nor
  // a quote.
  for (const auto& [code, meaning] : codes) text += ".TP\n.B " + std::to_string(code) + "\n" + meaning + "\n";
  return text;
}

std::string ReplayVariables() {
  const std::string folder = qorwire::kReplayFolderVariable;
  // All three variables share one .B line as a single tag; the font switches between them set the
  // commas in roman.
  return std::string(".TP\n.B ") + qorwire::kReplayInputVariable + "\\fR, \\fB" + qorwire::kReplayCreateVariable +
         "\\fR, \\fB" + folder + "\nWhen the first two are both set, the module answers every request from " +
         qorwire::SimulatorFileName() + " in the folder that " + folder +
         " names (as \\fBrecord\\fR writes it) and talks to no server.\n";
}

}  // namespace

std::string ManPage(const CliCommand& program, const std::string& version) {
  const std::string& name = program.name;
  std::string page = ".\\\" " + Roff(name) + "(1), made by `" + Roff(name) +
                     " man` from its own commands and options.\n";
  // The empty third argument is the date. Without it, the page does not change with the day on
  // which it is made.
  page += ".TH " + Upper(Roff(name)) + " 1 \"\" \"" + Roff(version) + "\" \"User Commands\"\n";
  page += ".SH NAME\n" + Roff(name) + " \\- " + Roff(program.description) + "\n";
  page += ".SH SYNOPSIS\n.B " + Roff(name) + "\n[\\fIOPTIONS\\fR] \\fICOMMAND\\fR [\\fIOPTIONS\\fR] "
          "[\\fIARGUMENTS\\fR]\n";
  page += ".SH DESCRIPTION\n" + Roff(program.description) +
          "\n.PP\nEvery command takes \\fB\\-\\-help\\fR; \\fBhelp\\fR \\fICOMMAND\\fR tells the same.\n";
  page += ".SH OPTIONS\n";
  for (const CliOption& option : program.options) page += OptionEntry(option);
  page += ".SH COMMANDS\n";
  for (const CliCommand& command : program.subcommands) page += CommandSection(name, command);
  page += ".SH EXAMPLES\n" + Examples(program.examples);
  page += ExitStatus();
  page += ".SH ENVIRONMENT\n" + OptionVariables(program) + ReplayVariables();
  return page + ".SH \"SEE ALSO\"\n.BR dot (1)\n";
}

}  // namespace hvkweb

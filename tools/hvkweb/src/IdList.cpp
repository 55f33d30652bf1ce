#include "IdList.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "Errors.h"
#include "InputText.h"
#include "QORPLMID_Any.h"
#include "TerminalText.h"
#include "TextExcerpt.h"
#include "VersionQueries.h"

namespace hvkweb {

namespace {

// CR is included because ForEachLine cuts at the line feed only, so lines ending in CR LF keep it.
constexpr std::string_view kTrimmed = " \t\r";

// The platform's own test: what it would not take as a physical id is no id to send.
bool IsPhysicalId(std::string_view text) {
  QORPLMID_Any id;
  return SUCCEEDED(id.FromString(text));
}

void LeaveOut(LeftOutLines& leftOut, std::size_t number, std::string_view line) {
  ++leftOut.count;
  if (leftOut.shown.size() < LeftOutLines::kShown) leftOut.shown.push_back({number, std::string(line)});
}

// A raw line loses only its line ending.
std::string_view RawLine(std::string_view line) { return line.ends_with('\r') ? line.substr(0, line.size() - 1) : line; }

}  // namespace

void AddIdsOptions(CLI::App& command, IdsOptions& options) {
  // Not required here: the ids may all come from --ids-from.
  command.add_option("ID", options.arguments, "Physical ids of versions to ask about")
      ->check([](const std::string& id) { return CheckPhysicalId(id); });
  CLI::Option* checked =
      command
          .add_option("--ids-from", options.fromFile,
                      "More ids, one a line, from FILE ('-': stdin); blank lines and lines that begin with '#' "
                      "are skipped, and a line that is no physical id is named on stderr and left out")
          ->type_name("FILE");
  command
      .add_option_function<std::string>(
          "--ids-from-raw",
          [&options](const std::string& file) {
            options.fromFile = file;
            options.raw = true;
          },
          "As --ids-from, but every line that is not empty is sent as it is, unchecked")
      ->type_name("FILE")
      ->excludes(checked);
  AddMaxInputOption(command, options.maxInputBytes);
}

void ParseIdLines(std::string_view text, bool raw, std::vector<std::string>& ids, LeftOutLines& leftOut) {
  (void)ForEachLine(text, [&](std::size_t number, std::string_view line) {
    if (raw) {
      if (const std::string_view id = RawLine(line); !id.empty()) ids.emplace_back(id);
      return true;
    }
    const std::string_view id = Trimmed(line, kTrimmed);
    if (id.empty() || id.front() == '#') return true;
    if (IsPhysicalId(id))
      ids.emplace_back(id);
    else
      LeaveOut(leftOut, number, id);
    return true;
  });
}

std::string LeftOutReport(const LeftOutLines& leftOut, const std::string& name) {
  std::string text;
  for (const LeftOutLines::Line& line : leftOut.shown)
    text += "hvkweb: " + TerminalText(name + ":" + std::to_string(line.number) + ": " + QuotedExcerpt(line.text) +
                                      " is no physical id; left out") +
            "\n";
  if (leftOut.count > leftOut.shown.size())
    text += "hvkweb: " + TerminalText(name) + ": " + std::to_string(leftOut.count - leftOut.shown.size()) +
            " more lines that are no physical id left out (" + std::to_string(leftOut.count) + " in all)\n";
  return text;
}

int CollectIds(const IdsOptions& options, std::vector<std::string>& ids) {
  ids = options.arguments;
  if (!options.fromFile.empty()) {
    std::string text;
    std::string error;
    const std::string option = options.raw ? "--ids-from-raw" : "--ids-from";
    if (!ReadInputText(options.fromFile, options.maxInputBytes, text, error))
      return ReportUsageError(option + ": " + error);
    LeftOutLines leftOut;
    ParseIdLines(text, options.raw, ids, leftOut);
    std::cerr << LeftOutReport(leftOut, InputName(options.fromFile));
  }
  if (!ids.empty()) return kExitOk;
  if (options.fromFile.empty())
    return ReportUsageError("ID is required: give ids as arguments or --ids-from FILE");
  return ReportUsageError("ID is required: no id among the arguments nor in " + InputName(options.fromFile));
}

}  // namespace hvkweb

#include "IdList.h"

#include <CLI/CLI.hpp>

#include "Errors.h"
#include "InputText.h"
#include "VersionQueries.h"

namespace hvkweb {

namespace {

constexpr std::string_view kTrimmed = " \t\r";

}  // namespace

void AddIdsOptions(CLI::App& command, IdsOptions& options) {
  // Not required here: the ids may all come from --ids-from.
  command.add_option("ID", options.arguments, "Physical ids of versions to ask about")
      ->check([](const std::string& id) { return CheckPhysicalId(id); });
  command
      .add_option("--ids-from", options.fromFile,
                  "More ids, one a line, from FILE ('-': stdin); blank lines and lines that begin "
                  "with '#' are skipped")
      ->type_name("FILE");
  AddMaxInputOption(command, options.maxInputBytes);
}

bool ParseIdLines(std::string_view text, const std::string& name, std::vector<std::string>& ids,
                  std::string& error) {
  return ForEachLine(text, [&](std::size_t number, std::string_view line) {
    const std::string_view id = Trimmed(line, kTrimmed);
    if (id.empty() || id.front() == '#') return true;
    const std::string why = CheckPhysicalId(id);
    if (!why.empty()) {
      error = name + ":" + std::to_string(number) + ": " + why;
      return false;
    }
    ids.emplace_back(id);
    return true;
  });
}

int CollectIds(const IdsOptions& options, std::vector<std::string>& ids) {
  ids = options.arguments;
  if (!options.fromFile.empty()) {
    std::string text;
    std::string error;
    if (!ReadInputText(options.fromFile, options.maxInputBytes, text, error) ||
        !ParseIdLines(text, InputName(options.fromFile), ids, error))
      return ReportUsageError("--ids-from: " + error);
  }
  if (!ids.empty()) return kExitOk;
  if (options.fromFile.empty())
    return ReportUsageError("ID is required: give ids as arguments or --ids-from FILE");
  return ReportUsageError("ID is required: no id among the arguments nor in " + InputName(options.fromFile));
}

}  // namespace hvkweb

#include "DotToSvg.h"
#include "Errors.h"
#include "TerminalText.h"
#include "TextTable.h"
#include "VersionFormats.h"

namespace hvkweb {

namespace {

// The ids are the server's text: each is shown escaped.
std::string Joined(const std::vector<std::string>& ids, const char* separator) {
  std::string text;
  for (std::size_t i = 0; i < ids.size(); ++i) text += (i == 0 ? "" : separator) + TerminalText(ids[i]);
  return text;
}

template <class T, class Show>
std::string Cell(const Answer<T>& answer, Show show) {
  if (answer.Ok()) return show(answer.value);
  return answer.hr == E_NOTFOUND ? "not found" : "error " + HexCode(answer.hr);
}

}  // namespace

std::string FormatVersionsTable(const VersionReport& report) {
  std::string text =
      "populate: " + HexCode(report.populate) + (SUCCEEDED(report.populate) ? " (ok)" : " (failed)");
  text += "\n\n";

  TextTable table({"ID", "FIRST VERSION OF GRAPH", "IS FIRST", "VERSIONS"});
  for (const IdAnswers& answers : report.ids) {
    table.AddRow(
        {TerminalText(answers.id), Cell(answers.firstVersionOfGraph, TerminalText),
         Cell(answers.isFirstVersion, [](bool first) { return std::string(first ? "yes" : "no"); }),
         Cell(answers.versions, [](const std::vector<std::string>& ids) { return Joined(ids, "\n"); })});
  }
  text += table.Render();
  text += "\nversions without ancestor: ";
  text +=
      Cell(report.allFirstVersions, [](const std::vector<std::string>& ids) { return Joined(ids, ", "); });
  return text + "\n";
}

bool FormatVersions(const VersionReport& report, VersionFormat format, std::string& text, std::string& error) {
  switch (format) {
    case VersionFormat::kJson:
      text = FormatVersionsJson(report);
      return true;
    case VersionFormat::kDot:
      text = FormatVersionsDot(report);
      return true;
    case VersionFormat::kSvg:
      return DotToSvg(FormatVersionsDot(report), text, error);
    case VersionFormat::kTable:
      break;
  }
  text = FormatVersionsTable(report);
  return true;
}

}  // namespace hvkweb

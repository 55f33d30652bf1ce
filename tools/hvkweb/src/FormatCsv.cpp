#include <string_view>

#include "Errors.h"
#include "VersionFormats.h"

namespace hvkweb {

namespace {

// Records end with CR LF, as RFC 4180 has them.
constexpr std::string_view kRecordEnd = "\r\n";

// A field quoted only when it must be: a comma, a quote or a line break in it.
void WriteField(TextWriter& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out << text;
    return;
  }
  out << '"';
  for (const char c : text) {
    if (c == '"') out << '"';
    out << c;
  }
  out << '"';
}

std::string CellOf(const Answer<TextList>& answer) {
  std::string cell;
  if (!answer.Ok()) return cell;
  for (const std::string_view version : answer.value) {
    if (!cell.empty()) cell += ' ';
    cell += version;
  }
  return cell;
}

std::string CellOf(const Answer<std::string>& answer) { return answer.Ok() ? answer.value : std::string(); }

std::string CellOf(const Answer<bool>& answer) {
  if (!answer.Ok()) return {};
  return answer.value ? "true" : "false";
}

// "QUERY=CODE" for each failed query, separated by blanks; empty when none failed.
std::string ErrorCell(const IdAnswers& answers) {
  std::string cell;
  for (const auto& [query, hr] : FailedQueriesOf(answers)) {
    if (!cell.empty()) cell += ' ';
    cell += query + "=" + HexCode(hr);
  }
  return cell;
}

}  // namespace

void WriteVersionsCsv(const VersionReport& report, TextWriter& out) {
  out << "id,versions,firstVersionOfGraph,isFirstVersion,error" << kRecordEnd;
  for (const IdAnswers& answers : report.ids) {
    WriteField(out, answers.id);
    out << ',';
    WriteField(out, CellOf(answers.versions));
    out << ',';
    WriteField(out, CellOf(answers.firstVersionOfGraph));
    out << ',';
    WriteField(out, CellOf(answers.isFirstVersion));
    out << ',';
    WriteField(out, ErrorCell(answers));
    out << kRecordEnd;
  }
}

std::string FormatVersionsCsv(const VersionReport& report) {
  TextWriter out;
  WriteVersionsCsv(report, out);
  return out.Text();
}

}  // namespace hvkweb

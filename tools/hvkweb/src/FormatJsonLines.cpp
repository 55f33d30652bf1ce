#include "Errors.h"
#include "JsonPieces.h"
#include "VersionFormats.h"

namespace hvkweb {

namespace {

// Null when every query about the id succeeded, so that `select(.error)` finds the others.
void WriteIdError(TextWriter& out, const IdAnswers& answers) {
  const auto failed = FailedQueriesOf(answers);
  if (failed.empty()) {
    out << "null";
    return;
  }
  JsonObjectWriter error(out);
  for (const auto& [query, hr] : failed) error.Member(query, HexCode(hr));
  error.Close();
}

}  // namespace

void WriteVersionsJsonLines(const VersionReport& report, TextWriter& out) {
  for (const IdAnswers& answers : report.ids) {
    JsonObjectWriter line(out);
    line.Member("id", answers.id);
    line.Member("versions", answers.versions);
    line.Member("firstVersionOfGraph", answers.firstVersionOfGraph);
    line.Member("isFirstVersion", answers.isFirstVersion);
    line.Name("error");
    WriteIdError(out, answers);
    line.Close();
    out << '\n';
  }
}

std::string FormatVersionsJsonLines(const VersionReport& report) {
  TextWriter out;
  WriteVersionsJsonLines(report, out);
  return out.Text();
}

}  // namespace hvkweb

#include "Errors.h"
#include "JsonPieces.h"
#include "VersionFormats.h"

namespace hvkweb {

namespace {

// An object with one member per id, its value from `pick`.
template <class Pick>
void WritePerId(TextWriter& out, const VersionReport& report, Pick pick) {
  JsonObjectWriter members(out);
  for (const IdAnswers& answers : report.ids) members.Member(answers.id, pick(answers));
  members.Close();
}

void WriteErrors(TextWriter& out, const VersionReport& report) {
  JsonObjectWriter errors(out);
  for (const auto& [query, hr] : FailedQueries(report)) errors.Member(query, HexCode(hr));
  errors.Close();
}

}  // namespace

void WriteVersionsJson(const VersionReport& report, TextWriter& out) {
  JsonObjectWriter json(out);
  json.Member("populate", HexCode(report.populate));
  json.Name("versions");
  WritePerId(out, report, [](const IdAnswers& a) -> const auto& { return a.versions; });
  json.Name("firstVersionOfGraph");
  WritePerId(out, report, [](const IdAnswers& a) -> const auto& { return a.firstVersionOfGraph; });
  json.Name("isFirstVersion");
  WritePerId(out, report, [](const IdAnswers& a) -> const auto& { return a.isFirstVersion; });
  json.Member("allFirstVersions", report.allFirstVersions);
  json.Name("errors");
  WriteErrors(out, report);
  json.Close();
  out << '\n';
}

std::string FormatVersionsJson(const VersionReport& report) {
  TextWriter out;
  WriteVersionsJson(report, out);
  return out.Text();
}

}  // namespace hvkweb

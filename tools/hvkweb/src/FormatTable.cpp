#include "DotToSvg.h"
#include "Errors.h"
#include "TerminalText.h"
#include "TextTable.h"
#include "VersionFormats.h"

namespace hvkweb {

namespace {

enum Column : std::size_t { kId, kFirstVersionOfGraph, kIsFirst, kVersions };

void AppendFailure(std::string& out, HRESULT hr) {
  if (hr == E_NOTFOUND) {
    out += "not found";
    return;
  }
  out += "error ";
  out += HexCode(hr);
}

// The ids are the server's text: each is shown escaped.
void AppendShown(std::string& out, std::string_view id) { AppendTerminalText(out, id); }

void AppendYesNo(std::string& out, bool yes) { out += yes ? "yes" : "no"; }

template <class T, class Show>
void AppendAnswer(std::string& out, const Answer<T>& answer, Show show) {
  if (answer.Ok()) return show(out, answer.value);
  AppendFailure(out, answer.hr);
}

// One id's row but its versions: what the columns' widths depend on, since the last
// column is never padded.
void FillLeadingCells(const IdAnswers& answers, TableRow& row) {
  row.Clear();
  AppendShown(row.Text(), answers.id);
  row.EndLine(kId);
  AppendAnswer(row.Text(), answers.firstVersionOfGraph, AppendShown);
  row.EndLine(kFirstVersionOfGraph);
  AppendAnswer(row.Text(), answers.isFirstVersion, AppendYesNo);
  row.EndLine(kIsFirst);
}

// One id's row; its versions one a line.
void FillRow(const IdAnswers& answers, TableRow& row) {
  FillLeadingCells(answers, row);
  if (!answers.versions.Ok()) {
    AppendFailure(row.Text(), answers.versions.hr);
    row.EndLine(kVersions);
    return;
  }
  for (const std::string_view version : answers.versions.value) {
    AppendShown(row.Text(), version);
    row.EndLine(kVersions);
  }
}

void WriteAllFirstVersions(const VersionReport& report, TextWriter& out) {
  out << "versions without ancestor: ";
  if (!report.allFirstVersions.Ok()) {
    AppendFailure(out.Buffer(), report.allFirstVersions.hr);
    out << '\n';
    return;
  }
  const TextList& ids = report.allFirstVersions.value;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) out << ", ";
    AppendShown(out.Buffer(), ids[i]);
  }
  out << '\n';
}

}  // namespace

void WriteVersionsTable(const VersionReport& report, TextWriter& out) {
  out << "populate: " << HexCode(report.populate) << (SUCCEEDED(report.populate) ? " (ok)" : " (failed)")
      << "\n\n";

  TextTable table({"ID", "FIRST VERSION OF GRAPH", "IS FIRST", "VERSIONS"});
  TableRow row;
  // The columns take their widths from every row before the first is written.
  for (const IdAnswers& answers : report.ids) {
    FillLeadingCells(answers, row);
    table.Fit(row);
  }
  table.WriteHeader(out);
  for (const IdAnswers& answers : report.ids) {
    FillRow(answers, row);
    table.Write(row, out);
  }
  out << '\n';
  WriteAllFirstVersions(report, out);
}

std::string FormatVersionsTable(const VersionReport& report) {
  TextWriter out;
  WriteVersionsTable(report, out);
  return out.Text();
}

bool DrawsAncestorLinks(VersionFormat format) { return format == VersionFormat::kDot || format == VersionFormat::kSvg; }

bool WriteVersions(const VersionReport& report, VersionFormat format, std::ostream& stream, std::string& error) {
  TextWriter out(stream);
  switch (format) {
    case VersionFormat::kJson:
      WriteVersionsJson(report, out);
      break;
    case VersionFormat::kJsonLines:
      WriteVersionsJsonLines(report, out);
      break;
    case VersionFormat::kCsv:
      WriteVersionsCsv(report, out);
      break;
    case VersionFormat::kDot:
      WriteVersionsDot(report, out);
      break;
    case VersionFormat::kSvg: {
      std::string svg;
      if (!DotToSvg(FormatVersionsDot(report), svg, error)) return false;
      out << svg;
      break;
    }
    case VersionFormat::kTable:
      WriteVersionsTable(report, out);
      break;
  }
  // A full disk or a closed pipe must not pass for a written answer.
  if (out.Flush()) return true;
  error = kCannotWriteOutput;
  return false;
}

}  // namespace hvkweb

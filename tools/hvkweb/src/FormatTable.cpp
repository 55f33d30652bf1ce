#include "DotToSvg.h"
#include "Errors.h"
#include "TerminalText.h"
#include "TextTable.h"
#include "VersionFormats.h"

namespace hvkweb {

namespace {

enum Column : std::size_t { kId, kFirstVersionOfGraph, kIsFirst, kVersions };

constexpr CodeWord kCodeWords[] = {
    {E_NOTFOUND, kNotFoundWord},        {E_FAIL, "failed"},
    {E_INVALIDARG, "invalid argument"}, {E_OUTOFMEMORY, "out of memory"},
    {E_NOTIMPL, "not implemented"},     {E_NOINTERFACE, "not supported"},
};

// A successful population whose answer held no graph leaves the service empty, and then
// every query fails alike: no id was found.
bool NothingStored(const VersionReport& report) {
  return SUCCEEDED(report.populate) && report.allFirstVersions.hr == E_FAIL;
}

// Whether the service holds nothing about the id: the server's answer did not name it.
bool NotFound(const VersionReport& report, const IdAnswers& answers) {
  if (FAILED(report.populate) || answers.versions.Ok()) return false;
  return answers.versions.hr == E_NOTFOUND || NothingStored(report);
}

void AppendFailure(std::string& out, HRESULT hr) {
  if (SUCCEEDED(hr)) hr = E_FAIL;
  for (const CodeWord& known : CodeWords()) {
    if (known.hr != hr) continue;
    out += known.word;
    return;
  }
  out += "error ";
  out += HexCode(hr);
}

// What a failed cell about `answers` says.
void AppendFailure(std::string& out, const VersionReport& report, const IdAnswers& answers, HRESULT hr) {
  if (FAILED(report.populate)) {
    out += kNoAnswerWord;
    return;
  }
  if (NotFound(report, answers)) {
    out += kNotFoundWord;
    return;
  }
  AppendFailure(out, hr);
}

// The ids are the server's text: each is shown escaped.
void AppendShown(std::string& out, std::string_view id) { AppendTerminalText(out, id); }

void AppendYesNo(std::string& out, bool yes) { out += yes ? "yes" : "no"; }

template <class T, class Show>
void AppendAnswer(std::string& out, const VersionReport& report, const IdAnswers& answers, const Answer<T>& answer,
                  Show show) {
  if (answer.Ok()) return show(out, answer.value);
  AppendFailure(out, report, answers, answer.hr);
}

// One id's row but its versions: what the columns' widths depend on, since the last
// column is never padded.
void FillLeadingCells(const VersionReport& report, const IdAnswers& answers, TableRow& row) {
  row.Clear();
  AppendShown(row.Text(), answers.id);
  row.EndLine(kId);
  AppendAnswer(row.Text(), report, answers, answers.firstVersionOfGraph, AppendShown);
  row.EndLine(kFirstVersionOfGraph);
  AppendAnswer(row.Text(), report, answers, answers.isFirstVersion, AppendYesNo);
  row.EndLine(kIsFirst);
}

// One id's row; its versions one a line.
void FillRow(const VersionReport& report, const IdAnswers& answers, TableRow& row) {
  FillLeadingCells(report, answers, row);
  if (!answers.versions.Ok()) {
    AppendFailure(row.Text(), report, answers, answers.versions.hr);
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
  if (NothingStored(report)) {
    out << "none\n";
    return;
  }
  if (!report.allFirstVersions.Ok()) {
    if (FAILED(report.populate))
      out << kNoAnswerWord;
    else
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

std::span<const CodeWord> CodeWords() { return kCodeWords; }

void WritePopulateLine(const VersionReport& report, TextWriter& out) {
  out << "populate: " << HexCode(report.populate) << (SUCCEEDED(report.populate) ? " (ok)" : " (failed)")
      << "\n\n";
}

void WriteVersionsTable(const VersionReport& report, TextWriter& out) {
  TextTable table({"ID", "FIRST VERSION OF GRAPH", "IS FIRST", "VERSIONS"});
  TableRow row;
  // The columns take their widths from every row before the first is written.
  for (const IdAnswers& answers : report.ids) {
    FillLeadingCells(report, answers, row);
    table.Fit(row);
  }
  table.WriteHeader(out);
  for (const IdAnswers& answers : report.ids) {
    FillRow(report, answers, row);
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

bool WriteVersions(const VersionReport& report, VersionFormat format, std::ostream& stream, std::string& error,
                   bool withPopulate) {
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
      if (withPopulate) WritePopulateLine(report, out);
      // Nothing was fetched: the error line tells it, and no table of failures hides it.
      if (SUCCEEDED(report.populate)) WriteVersionsTable(report, out);
      break;
  }
  // A full disk or a closed pipe must not pass for a written answer.
  if (out.Flush()) return true;
  error = kCannotWriteOutput;
  return false;
}

}  // namespace hvkweb

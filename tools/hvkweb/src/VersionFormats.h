// The ways `versions` prints its answers, each written in pieces through a TextWriter, so
// that the answers about many ids are never one text in memory.
#pragma once

#include <iosfwd>
#include <string>
#include <span>
#include <string_view>

#include "TextWriter.h"
#include "VersionQueries.h"

namespace hvkweb {

enum class VersionFormat { kTable, kJson, kJsonLines, kCsv, kDot, kSvg };

// The words of a failed cell: an id that the server's answer did not hold, and any cell
// when the population got no usable answer.
inline constexpr std::string_view kNotFoundWord = "not found";
inline constexpr std::string_view kNoAnswerWord = "no answer from the server";

// A failed query's code and the table's word for it; a code without one shows as
// "error 0x...". The list is docs/json-output.md's too.
struct CodeWord {
  HRESULT hr;
  std::string_view word;
};
std::span<const CodeWord> CodeWords();

// An aligned table for people, a failed cell in words, with the versions without ancestor
// below it.
void WriteVersionsTable(const VersionReport& report, TextWriter& out);
// "populate: 0x... (ok)" or "(failed)", and a blank line.
void WritePopulateLine(const VersionReport& report, TextWriter& out);
// One JSON object on one line: populate, versions, firstVersionOfGraph, isFirstVersion,
// allFirstVersions and errors; null where a query failed.
void WriteVersionsJson(const VersionReport& report, TextWriter& out);
// One JSON object a line for each id, in the order asked: id, versions,
// firstVersionOfGraph, isFirstVersion (null where the query failed) and error (null, or
// each failed query's code by the query's name).
void WriteVersionsJsonLines(const VersionReport& report, TextWriter& out);
// RFC 4180 CSV with a header row, one record for each id: the same columns as the JSON
// lines; versions separated by blanks, an empty field where the query failed, and the
// failed queries as QUERY=CODE.
void WriteVersionsCsv(const VersionReport& report, TextWriter& out);
// A Graphviz digraph: one cluster per version graph, its versions as nodes, first
// versions with a double border, ids without answers dashed outside the clusters, and an
// edge from each drawn version's ancestor to it, labelled with the link's semantic.
void WriteVersionsDot(const VersionReport& report, TextWriter& out);

// The same, as one text.
std::string FormatVersionsTable(const VersionReport& report);
std::string FormatVersionsJson(const VersionReport& report);
std::string FormatVersionsJsonLines(const VersionReport& report);
std::string FormatVersionsCsv(const VersionReport& report);
std::string FormatVersionsDot(const VersionReport& report);

// Whether `format` draws the ancestor links, which only the answer body tells: the other
// formats need no copy of the answer.
bool DrawsAncestorLinks(VersionFormat format);

// Writes the report in `format` to `stream`; the SVG is the DOT graph drawn by Graphviz's
// library. The table has the populate line above it `withPopulate`, and is left out when
// the population failed. False, with `error`, only when the SVG cannot be drawn.
bool WriteVersions(const VersionReport& report, VersionFormat format, std::ostream& stream, std::string& error,
                   bool withPopulate = false);

}  // namespace hvkweb

// The ways `versions` prints its answers, each written in pieces through a TextWriter, so
// that the answers about many ids are never one text in memory.
#pragma once

#include <iosfwd>
#include <string>

#include "TextWriter.h"
#include "VersionQueries.h"

namespace hvkweb {

enum class VersionFormat { kTable, kJson, kJsonLines, kCsv, kDot, kSvg };

// An aligned table for people, with the population's code above it and the versions
// without ancestor below it.
void WriteVersionsTable(const VersionReport& report, TextWriter& out);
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
// library. False, with `error`, only when the SVG cannot be drawn.
bool WriteVersions(const VersionReport& report, VersionFormat format, std::ostream& stream, std::string& error);

}  // namespace hvkweb

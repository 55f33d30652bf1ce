// The ways `versions` prints its answers.
#pragma once

#include <string>

#include "VersionQueries.h"

namespace hvkweb {

enum class VersionFormat { kTable, kJson, kDot, kSvg };

// An aligned table for people, with the population's code above it and the versions
// without ancestor below it.
std::string FormatVersionsTable(const VersionReport& report);
// One JSON object on one line: populate, versions, firstVersionOfGraph, isFirstVersion,
// allFirstVersions and errors; null where a query failed.
std::string FormatVersionsJson(const VersionReport& report);
// A Graphviz digraph: one cluster per version graph, its versions as nodes, first
// versions with a double border, ids without answers dashed outside the clusters, and an
// edge from each drawn version's ancestor to it, labelled with the link's semantic.
std::string FormatVersionsDot(const VersionReport& report);

// The report in `format`; the SVG is the DOT graph drawn by Graphviz's library. False,
// with `error`, only when the SVG cannot be drawn.
bool FormatVersions(const VersionReport& report, VersionFormat format, std::string& text, std::string& error);

}  // namespace hvkweb

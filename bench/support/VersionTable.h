// A platform flat table shaped like the module's version table, for benchmarks that need the
// table without the module around it.
#pragma once

#include "GeneratedGraphs.h"
#include "QORIOmxFlatTable.h"
#include "QOROmxSR.h"

namespace qorbench {

// An empty table of the four string columns id, ancestorPLMID, semantic and GraphID, keyed
// on id; empty when the platform cannot make it.
QOROmxSR<QORIOmxFlatTable> NewVersionTable();
// Adds one row per version, the way the module writes them (GraphID, id, ancestorPLMID,
// semantic; "NA" for a first version). False at the first row refused.
bool AddVersionRows(QORIOmxFlatTable& table, const GenGraphs& graphs);

}  // namespace qorbench

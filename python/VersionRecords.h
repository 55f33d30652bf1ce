// The answers of a question as Python sees them: a dict from id to VersionRecord, made in
// one pass over the report. A graph's versions tuple and first version are made once and
// shared by the records of all its ids, as they are equal.
#pragma once

#include <pybind11/pybind11.h>

#include "VersionQueries.h"

namespace hvkweb {

// `recordType` is the frozen, slotted dataclass VersionRecord; its instances are filled
// without its __init__, which would set each field through the frozen class's slow path.
pybind11::dict RecordsOf(const VersionReport& report, const pybind11::handle& recordType);

}  // namespace hvkweb

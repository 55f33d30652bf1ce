// The JSON parse that values are held against: a plain simdjson DOM parse of the whole text,
// and one canonical dump of what a value holds, made from that parse or read through every
// access path of a QOROmxAny (members by key, the walk, elements by index, sizes, kinds,
// texts). Two dumps are equal exactly when the values read alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "QOROmxAny.h"

// The dump of `text`'s whole-text parse; nothing when simdjson refuses the text.
std::optional<std::string> OracleDump(std::string_view text);
// The dump of `value` read through its access paths; the keys of its objects are taken from
// `text`'s whole-text parse, which must succeed.
std::string ValueDump(const QOROmxAny& value, std::string_view text);

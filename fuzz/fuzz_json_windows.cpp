// A JSON text read a window at a time at a few window limits, against the whole-text parse:
// parse must succeed exactly when it does, and the value read through every access path
// must dump alike.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "OracleJson.h"
#include "QORJsonWindowTesting.h"
#include "QOROmxAny.h"
#include "QOROmxJson.h"
#include "QOROmxUTF8String.h"

using qorfuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> oracle = OracleDump(text);
  for (const std::size_t limit : {std::size_t{1}, std::size_t{5}, std::size_t{40}}) {
    const QORJsonWindowTesting::ScopedWindowLimit windows(limit);
    QOROmxAny root;
    const HRESULT hr = QOROmxJson::parse(QOROmxUTF8String(QORUnicodeString(text)), root);
    if (SUCCEEDED(hr) != oracle.has_value()) Fail("windowed and whole parses disagree on the text");
    if (!oracle) {
      if (!root.IsUnset()) Fail("a failed parse left a value");
      continue;
    }
    if (ValueDump(root, text) != *oracle) Fail("windowed value reads otherwise than the whole");
  }
  return 0;
}

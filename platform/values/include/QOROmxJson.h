/// \class QOROmxJson
/// QOROmxJson: parses JSON text into QOROmxAny values.
///
/// The document is parsed once and shared by every value read from it; see QOROmxAny.h.
/// A large text whose root is an array or object is kept as it is and read a window of
/// whole elements or members at a time: parse validates all of it, each value then reads
/// the part it views. A value keeps the text and its part alive while it views them.
#pragma once

#include <string_view>

#include "QOROmxAny.h"
#include "QOROmxUTF8String.h"
#include "QORPlatformExport.h"
#include "QORResult.h"

/// The JSON parser: text in, a value that views the parsed document out.
class QOR_PLATFORM_API QOROmxJson {
 public:
  /// Parses `text` into `root`. Negative when the text is not JSON; `root` is then unset.
  [[nodiscard]] static HRESULT parse(const QOROmxUTF8String& text, QOROmxAny& root);
  /// The same, taking the text over so that a large text is kept without a copy.
  [[nodiscard]] static HRESULT parse(QOROmxUTF8String&& text, QOROmxAny& root);
  /// The same for text whose following bytes may not be read.
  [[nodiscard]] static HRESULT parse(std::string_view text, QOROmxAny& root);
  /// As parse; callers that do not examine the result use this form.
  [[nodiscard]] HRESULT ParseString(const QOROmxUTF8String& text, QOROmxAny& root) { return parse(text, root); }

 private:
  // `padded`: the bytes after `text` may be read, so the parser need not copy it. `owned`,
  // when given, holds `text` and may be taken over.
  [[nodiscard]] static HRESULT ParseText(std::string_view text, bool padded, QORUnicodeString* owned,
                                         QOROmxAny& root);
};

/// \class QORPLMID_Any
/// QORPLMID_Any: the physical identifier of a PLM object, compared by exact text.
#pragma once

#include <string_view>

#include "QORPlatformExport.h"
#include "QORResult.h"
#include "QORUnicodeString.h"

/// The physical identifier of a PLM object.
class QOR_PLATFORM_API QORPLMID_Any {
 public:
  /// The physical id; the empty string means that there is none.
  const QORUnicodeString& ToString() const { return m_text; }
  /// Reads a physical id. E_INVALIDARG for empty text or text holding blanks or control
  /// characters; the value is then unchanged.
  [[nodiscard]] HRESULT FromString(std::string_view text);
  /// Reads a physical id from its text.
  [[nodiscard]] HRESULT FromString(const QORUnicodeString& text) { return FromString(text.View()); }
  /// Reads a physical id from its text.
  [[nodiscard]] HRESULT FromString(const char* text) { return FromString(std::string_view(text ? text : "")); }
  /// Equal when the texts are.
  friend bool operator==(const QORPLMID_Any& a, const QORPLMID_Any& b) { return a.m_text == b.m_text; }

 private:
  QORUnicodeString m_text;
};

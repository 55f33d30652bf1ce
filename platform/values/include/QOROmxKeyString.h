/// \class QOROmxKeyString
/// QOROmxKeyString: the name of an object member or of a table column.
#pragma once

#include <string>
#include <string_view>

/// A key made from char text.
class QOROmxKeyString {
 public:
  QOROmxKeyString() = default;
  /// The key `text`.
  QOROmxKeyString(const char* text) : m_text(text ? text : "") {}
  /// The key, NUL-terminated.
  const char* c_str() const { return m_text.c_str(); }
  /// The key's bytes.
  std::string_view View() const { return m_text; }
  /// True for the empty key.
  bool IsEmpty() const { return m_text.empty(); }
  /// Equal when the texts are.
  friend bool operator==(const QOROmxKeyString& a, const QOROmxKeyString& b) {
    return a.m_text == b.m_text;
  }

 private:
  std::string m_text;
};

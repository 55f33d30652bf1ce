// QORUnicodeString: the platform's Unicode string.
//
// Holds UTF-8 text; its narrow form is those bytes. A value type, not shared between
// threads unless only read.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class QORUnicodeString {
 public:
  enum QORSearchMode { QORSearchMode_Exact = 1 };
  enum QORStripMode { QORStripMode_Leading = 1, QORStripMode_Trailing = 2, QORStripMode_Both = 3 };

  QORUnicodeString() = default;
  // A null pointer gives the empty string.
  QORUnicodeString(const char* text) : m_text(text ? text : "") {}
  explicit QORUnicodeString(std::string text) : m_text(std::move(text)) {}
  explicit QORUnicodeString(std::string_view text) : m_text(text) {}

  QORUnicodeString& operator=(const char* text) {
    m_text.assign(text ? text : "");
    return *this;
  }

  bool IsEmpty() const { return m_text.empty(); }
  // Bytes of the UTF-8 form.
  std::size_t GetLengthInByte() const { return m_text.size(); }

  // 2 when both texts are identical, 0 otherwise.
  int Compare(const QORUnicodeString& other) const { return m_text == other.m_text ? 2 : 0; }
  int Compare(const char* other) const { return Compare(QORUnicodeString(other)); }

  QORUnicodeString operator+(const QORUnicodeString& other) const;
  QORUnicodeString operator+(const char* other) const;
  QORUnicodeString& operator+=(const QORUnicodeString& other);
  QORUnicodeString& operator+=(const char* other);
  QORUnicodeString& Append(const QORUnicodeString& other) { return *this += other; }
  QORUnicodeString& Append(std::string_view bytes);

  // The narrow-character form; valid until the string changes.
  const char* ConvertToChar() const { return m_text.c_str(); }
  operator const char*() const { return m_text.c_str(); }

  // Decodes `length` bytes of UTF-8. Invalid sequences are kept byte for byte.
  QORUnicodeString& BuildFromUTF8(const char* data, std::size_t length);

  // Position of the first `sub` at or after `start`, or -1.
  int SearchSubString(const QORUnicodeString& sub, int start = 0,
                      QORSearchMode mode = QORSearchMode_Exact) const;
  // Replaces every occurrence of `what`; answers how many were replaced.
  int ReplaceAll(const QORUnicodeString& what, const QORUnicodeString& with);
  // Replaces the first occurrence of `what`; answers 1 when one was replaced, else 0.
  int ReplaceSubString(const QORUnicodeString& what, const QORUnicodeString& with);
  // A copy without space, tab, CR, LF, VT and FF at the ends that `mode` names.
  QORUnicodeString Strip(int mode) const;

  std::string_view View() const { return m_text; }
  const std::string& Str() const { return m_text; }

  friend bool operator==(const QORUnicodeString& a, const QORUnicodeString& b) {
    return a.m_text == b.m_text;
  }

 private:
  std::string m_text;
};

template <>
struct std::hash<QORUnicodeString> {
  std::size_t operator()(const QORUnicodeString& s) const noexcept {
    return std::hash<std::string_view>()(s.View());
  }
};

// QORUnicodeString: the operations that are more than one line of std::string.
#include "QORUnicodeString.h"

namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";

}  // namespace

QORUnicodeString QORUnicodeString::operator+(const QORUnicodeString& other) const {
  return QORUnicodeString(m_text + other.m_text);
}

QORUnicodeString QORUnicodeString::operator+(const char* other) const {
  // Appending to a copy lets += handle a null `other`, which then gives the text unchanged.
  QORUnicodeString joined(*this);
  joined += other;
  return joined;
}

QORUnicodeString& QORUnicodeString::operator+=(const QORUnicodeString& other) {
  m_text += other.m_text;
  return *this;
}

QORUnicodeString& QORUnicodeString::operator+=(const char* other) {
  if (other != nullptr) m_text += other;
  return *this;
}

QORUnicodeString& QORUnicodeString::Append(std::string_view bytes) {
  m_text.append(bytes);
  return *this;
}

// `length` alone ends the text, so zero bytes inside it are kept. Null gives an empty text
// whatever the length.
QORUnicodeString& QORUnicodeString::BuildFromUTF8(const char* data, std::size_t length) {
  // The text is stored as UTF-8 already; invalid bytes stay as they came.
  if (data == nullptr) {
    m_text.clear();
    return *this;
  }
  m_text.assign(data, length);
  return *this;
}

int QORUnicodeString::SearchSubString(const QORUnicodeString& sub, int start,
                                      QORSearchMode) const {
  // Positions count bytes, not characters. A start equal to the size is allowed: in "abc" an empty
  // `sub` is found at 3 from start 3, while start 4 answers -1.
  if (start < 0 || static_cast<std::size_t>(start) > m_text.size()) return -1;
  const std::size_t found = m_text.find(sub.m_text, static_cast<std::size_t>(start));
  return found == std::string::npos ? -1 : static_cast<int>(found);
}

int QORUnicodeString::ReplaceAll(const QORUnicodeString& what, const QORUnicodeString& with) {
  // An empty pattern matches everywhere; replacing it would never end.
  if (what.IsEmpty()) return 0;
  int replaced = 0;
  // The search resumes behind the inserted text, so a replacement that contains the pattern is not
  // replaced again. With "a" to "aa", "aa" becomes "aaa", the search goes on at 2, and the result
  // is "aaaa" with 2 replaced.
  for (std::size_t at = m_text.find(what.m_text); at != std::string::npos;
       at = m_text.find(what.m_text, at + with.m_text.size())) {
    m_text.replace(at, what.m_text.size(), with.m_text);
    ++replaced;
  }
  return replaced;
}

int QORUnicodeString::ReplaceSubString(const QORUnicodeString& what, const QORUnicodeString& with) {
  if (what.IsEmpty()) return 0;
  const std::size_t at = m_text.find(what.m_text);
  if (at == std::string::npos) return 0;
  m_text.replace(at, what.m_text.size(), with.m_text);
  return 1;
}

QORUnicodeString QORUnicodeString::Strip(int mode) const {
  // Trimming only narrows this view; m_text stays untouched. With both mode bits, " ab " loses its
  // first byte, then `last` is 1 and two bytes remain. A text of blanks alone finds no position
  // and becomes empty.
  std::string_view text = m_text;
  if (mode & QORStripMode_Leading) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    text.remove_prefix(first == std::string_view::npos ? text.size() : first);
  }
  if (mode & QORStripMode_Trailing) {
    const std::size_t last = text.find_last_not_of(kBlanks);
    text = text.substr(0, last == std::string_view::npos ? 0 : last + 1);
  }
  return QORUnicodeString(text);
}

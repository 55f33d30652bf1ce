// QORUnicodeString: its storage and the operations that are more than one line.
#include "QORUnicodeString.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

void QORUnicodeString::FreeHeap() noexcept {
  if (m_malloced) {
    std::free(m_data);
  } else {
    delete[] m_data;
  }
  m_data = m_inline;
  m_capacity = kInlineBytes;
  m_malloced = false;
}

void QORUnicodeString::ReplaceStorage(char* grown, std::size_t capacity) noexcept {
  if (!IsInline()) FreeHeap();
  m_data = grown;
  m_capacity = capacity;
}

void QORUnicodeString::Reserve(std::size_t bytes) {
  if (bytes <= m_capacity) return;
  if (m_malloced) {
    // A large block is remapped where it can be, not copied.
    auto* grown = static_cast<char*>(std::realloc(m_data, bytes + 1));
    if (grown == nullptr) throw std::bad_alloc();
    m_data = grown;
    m_capacity = bytes;
    return;
  }
  char* grown = new char[bytes + 1];
  std::memcpy(grown, m_data, m_size + 1);
  ReplaceStorage(grown, bytes);
}

void QORUnicodeString::AssignGrowing(std::string_view text) {
  // Longer than the storage, so no part of this string: the old buffer can go first.
  char* grown = new char[text.size() + 1];
  ReplaceStorage(grown, text.size());
  std::memcpy(m_data, text.data(), text.size());
  m_size = text.size();
  m_data[m_size] = '\0';
}

QORUnicodeString& QORUnicodeString::Append(std::string_view bytes) {
  const std::size_t needed = m_size + bytes.size();
  if (needed > m_capacity) {
    // `bytes` may lie inside this string: keep the old buffer until they are copied.
    const std::size_t capacity = std::max(needed, 2 * m_capacity);
    char* grown = new char[capacity + 1];
    std::memcpy(grown, m_data, m_size);
    std::memcpy(grown + m_size, bytes.data(), bytes.size());
    ReplaceStorage(grown, capacity);
  } else if (!bytes.empty()) {
    // An empty view may have no data at all.
    std::memmove(m_data + m_size, bytes.data(), bytes.size());
  }
  m_size = needed;
  m_data[m_size] = '\0';
  return *this;
}

char* QORUnicodeString::Extend(std::size_t bytes) {
  if (m_size + bytes > m_capacity) Reserve(std::max(m_size + bytes, 2 * m_capacity));
  char* at = m_data + m_size;
  m_size += bytes;
  m_data[m_size] = '\0';
  return at;
}

QORUnicodeString QORUnicodeString::operator+(const QORUnicodeString& other) const {
  QORUnicodeString joined;
  joined.Reserve(m_size + other.m_size);
  joined.Append(View());
  joined.Append(other.View());
  return joined;
}

QORUnicodeString QORUnicodeString::operator+(const char* other) const {
  return *this + QORUnicodeString(other);
}

QORUnicodeString& QORUnicodeString::BuildFromUTF8(const char* data, std::size_t length) {
  // The text is stored as UTF-8 already; invalid bytes stay as they came.
  Assign(data == nullptr ? std::string_view() : std::string_view(data, length));
  return *this;
}

int QORUnicodeString::SearchSubString(const QORUnicodeString& sub, int start,
                                      QORSearchMode) const {
  if (start < 0 || static_cast<std::size_t>(start) > m_size) return -1;
  const std::size_t found = View().find(sub.View(), static_cast<std::size_t>(start));
  return found == std::string_view::npos ? -1 : static_cast<int>(found);
}

int QORUnicodeString::ReplaceAll(const QORUnicodeString& what, const QORUnicodeString& with) {
  // An empty pattern matches everywhere; replacing it would never end.
  if (what.IsEmpty()) return 0;
  const std::string_view text = View();
  std::size_t at = text.find(what.View());
  if (at == std::string_view::npos) return 0;
  // One pass into a new buffer: left to right, never into a replacement already made.
  QORUnicodeString replaced;
  replaced.Reserve(m_size);
  int count = 0;
  std::size_t from = 0;
  for (; at != std::string_view::npos; at = text.find(what.View(), from)) {
    replaced.Append(text.substr(from, at - from));
    replaced.Append(with.View());
    from = at + what.m_size;
    ++count;
  }
  replaced.Append(text.substr(from));
  *this = std::move(replaced);
  return count;
}

int QORUnicodeString::ReplaceSubString(const QORUnicodeString& what, const QORUnicodeString& with) {
  if (what.IsEmpty()) return 0;
  const std::string_view text = View();
  const std::size_t at = text.find(what.View());
  if (at == std::string_view::npos) return 0;
  QORUnicodeString replaced;
  replaced.Reserve(m_size - what.m_size + with.m_size);
  replaced.Append(text.substr(0, at));
  replaced.Append(with.View());
  replaced.Append(text.substr(at + what.m_size));
  *this = std::move(replaced);
  return 1;
}

QORUnicodeString QORUnicodeString::Strip(int mode) const {
  std::string_view text = View();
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

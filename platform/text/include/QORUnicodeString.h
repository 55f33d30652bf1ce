/// \class QORUnicodeString
/// QORUnicodeString: the platform's Unicode string.
///
/// Holds UTF-8 text; its narrow form is those bytes, always followed by a NUL. Texts of up to
/// kInlineBytes bytes (physical ids, codes, keys) live inside the object, so making and copying
/// them never touches the heap; longer texts own one heap buffer. A value type, not shared
/// between threads unless only read.
///
/// A buffer from malloc can be taken over as it is (AdoptMalloced), so that text a reader
/// wrote into such a buffer, an HTTP answer above all, becomes a string without a copy.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "QORPlatformExport.h"

class QOR_PLATFORM_API QORUnicodeString {
 public:
  /// How a search compares: byte for byte.
  enum QORSearchMode { QORSearchMode_Exact = 1 };
  /// Which ends blanks are stripped from.
  enum QORStripMode { QORStripMode_Leading = 1, QORStripMode_Trailing = 2, QORStripMode_Both = 3 };

  /// The bytes kept inside the object, without allocating.
  static constexpr std::size_t kInlineBytes = 47;
  /// The blanks that Strip removes.
  static constexpr std::string_view kBlanks = " \t\r\n\v\f";

  QORUnicodeString() noexcept { m_inline[0] = '\0'; }
  /// A null pointer gives the empty string.
  QORUnicodeString(const char* text) : QORUnicodeString() {
    Assign(text ? std::string_view(text) : std::string_view());
  }
  /// A copy of `text`.
  explicit QORUnicodeString(const std::string& text) : QORUnicodeString() { Assign(text); }
  /// A copy of `text`.
  explicit QORUnicodeString(std::string_view text) : QORUnicodeString() { Assign(text); }
  /// A copy of `other`'s text.
  QORUnicodeString(const QORUnicodeString& other) : QORUnicodeString() {
    // A short text is copied with its whole inline buffer: a fixed size copies fastest.
    if (other.IsInline()) {
      std::memcpy(m_inline, other.m_inline, sizeof m_inline);
      m_size = other.m_size;
    } else {
      Assign(other.View());
    }
  }
  /// Takes over `other`'s text.
  QORUnicodeString(QORUnicodeString&& other) noexcept : QORUnicodeString() { Take(other); }
  ~QORUnicodeString() { Free(); }

  /// Takes over `block`, from malloc: `size` bytes of text, a NUL, and in all room for
  /// `capacity` bytes of text and the NUL (`capacity` >= `size`). The string frees it.
  static QORUnicodeString AdoptMalloced(char* block, std::size_t size, std::size_t capacity) noexcept {
    QORUnicodeString adopted;
    adopted.m_data = block;
    adopted.m_size = size;
    adopted.m_capacity = capacity;
    adopted.m_malloced = true;
    return adopted;
  }

  /// A copy of `other`'s text.
  QORUnicodeString& operator=(const QORUnicodeString& other) {
    if (this == &other) return *this;
    if (IsInline() && other.IsInline()) {
      std::memcpy(m_inline, other.m_inline, sizeof m_inline);
      m_size = other.m_size;
      return *this;
    }
    Assign(other.View());
    return *this;
  }
  /// Takes over `other`'s text.
  QORUnicodeString& operator=(QORUnicodeString&& other) noexcept {
    if (this != &other) {
      Free();
      Take(other);
    }
    return *this;
  }
  /// A copy of `text`.
  QORUnicodeString& operator=(const char* text) {
    Assign(text ? std::string_view(text) : std::string_view());
    return *this;
  }

  /// True for the empty text.
  bool IsEmpty() const { return m_size == 0; }
  /// Bytes of the UTF-8 form.
  std::size_t GetLengthInByte() const { return m_size; }
  /// Bytes the string can hold without growing.
  std::size_t Capacity() const { return m_capacity; }
  /// Makes room for `bytes` bytes of text in all, keeping the text.
  void Reserve(std::size_t bytes);
  /// Replaces the text with `text`, in the storage the string has when it is large enough.
  /// `text` may lie inside this string, as may the bytes given to Append.
  void Assign(std::string_view text) {
    if (text.size() > m_capacity) return AssignGrowing(text);
    // memmove: `text` may be a part of this very string. An empty view may have no data.
    if (!text.empty()) std::memmove(m_data, text.data(), text.size());
    m_size = text.size();
    m_data[m_size] = '\0';
  }
  /// Makes the string `bytes` bytes longer and answers where the new bytes, left unset, begin:
  /// for readers that fill a string in place. Valid until the string changes.
  char* Extend(std::size_t bytes);
  /// Keeps the first `length` bytes; a length beyond the text changes nothing.
  void Truncate(std::size_t length) noexcept {
    if (length >= m_size) return;
    m_size = length;
    m_data[m_size] = '\0';
  }
  /// Empties the string, keeping its storage.
  void Clear() noexcept {
    m_size = 0;
    m_data[0] = '\0';
  }

  /// 2 when both texts are identical, 0 otherwise.
  int Compare(const QORUnicodeString& other) const { return View() == other.View() ? 2 : 0; }
  /// The same for a C string; null reads as the empty text.
  int Compare(const char* other) const { return View() == std::string_view(other ? other : "") ? 2 : 0; }

  /// The two texts joined.
  QORUnicodeString operator+(const QORUnicodeString& other) const;
  /// The two texts joined.
  QORUnicodeString operator+(const char* other) const;
  /// Appends `other`.
  QORUnicodeString& operator+=(const QORUnicodeString& other) { return Append(other.View()); }
  /// Appends `other`.
  QORUnicodeString& operator+=(const char* other) {
    return other != nullptr ? Append(std::string_view(other)) : *this;
  }
  /// Appends `other`.
  QORUnicodeString& Append(const QORUnicodeString& other) { return Append(other.View()); }
  /// Appends `bytes`.
  QORUnicodeString& Append(std::string_view bytes);

  /// The narrow-character form; valid until the string changes.
  const char* ConvertToChar() const { return m_data; }
  /// The text, NUL-terminated.
  operator const char*() const { return m_data; }

  /// Decodes `length` bytes of UTF-8. Invalid sequences are kept byte for byte.
  QORUnicodeString& BuildFromUTF8(const char* data, std::size_t length);

  /// Position of the first `sub` at or after `start`, or -1.
  int SearchSubString(const QORUnicodeString& sub, int start = 0,
                      QORSearchMode mode = QORSearchMode_Exact) const;
  /// Replaces every occurrence of `what`; answers how many were replaced.
  int ReplaceAll(const QORUnicodeString& what, const QORUnicodeString& with);
  /// Replaces the first occurrence of `what`; answers 1 when one was replaced, else 0.
  int ReplaceSubString(const QORUnicodeString& what, const QORUnicodeString& with);
  /// A copy without space, tab, CR, LF, VT and FF at the ends that `mode` names.
  QORUnicodeString Strip(int mode) const;

  /// The text's bytes.
  std::string_view View() const { return std::string_view(m_data, m_size); }
  /// A copy of the text.
  std::string Str() const { return std::string(View()); }

  /// Equal when the bytes are.
  friend bool operator==(const QORUnicodeString& a, const QORUnicodeString& b) {
    return a.View() == b.View();
  }

 private:
  bool IsInline() const { return m_data == m_inline; }
  void AssignGrowing(std::string_view text);
  // Takes over the text of `other`, which is left empty; this string holds nothing yet.
  void Take(QORUnicodeString& other) noexcept {
    if (other.IsInline()) {
      std::memcpy(m_inline, other.m_inline, sizeof m_inline);
    } else {
      m_data = other.m_data;
      m_capacity = other.m_capacity;
      m_malloced = other.m_malloced;
      other.m_data = other.m_inline;
      other.m_capacity = kInlineBytes;
      other.m_malloced = false;
    }
    m_size = other.m_size;
    other.Clear();
  }
  void Free() noexcept {
    if (!IsInline()) FreeHeap();
    Clear();
  }
  void FreeHeap() noexcept;
  // Puts `grown`, from new[], in place of the current storage, which it frees.
  void ReplaceStorage(char* grown, std::size_t capacity) noexcept;

  char* m_data = m_inline;
  std::size_t m_size = 0;
  std::size_t m_capacity = kInlineBytes;
  // The heap buffer came from malloc (AdoptMalloced), not new[]; it grows with realloc.
  bool m_malloced = false;
  char m_inline[kInlineBytes + 1];
};

/// \cond
template <>
struct std::hash<QORUnicodeString> {
  /// The text's hash.
  std::size_t operator()(const QORUnicodeString& s) const noexcept {
    return std::hash<std::string_view>()(s.View());
  }
};
/// \endcond

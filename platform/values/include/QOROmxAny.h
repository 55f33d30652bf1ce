/// \class QOROmxAny
/// QOROmxAny: a JSON-like dynamic value.
///
/// A value is unset, a string, or a view into a parsed JSON document. Parsed documents
/// are immutable and shared: copying a value copies a view, never the document, and the
/// document lives as long as any value that views it. The root of a large text, and a large
/// array of its root, view the text itself, which is parsed a window of whole elements at a
/// time as they are read; their elements are views into the window's document. Values may
/// be read concurrently.
///
/// Text conversion: a string gives its text; a JSON string its text; a number, true and
/// false their JSON text; null and an unset value the empty string; an object or array
/// its compact JSON. Element access out of range, or on a value that is no array, gives
/// an unset value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "QORPlatformExport.h"
#include "QORResult.h"
#include "QORUnicodeString.h"

class QOROmxKeyString;
class QOROmxJson;

namespace qor::json {
class Document;
class WindowedText;
}

class QOR_PLATFORM_API QOROmxAny {
 public:
  /// What a value holds.
  enum class Kind : uint8_t { Unset, String, Null, Bool, Number, StringValue, Array, Object };

  QOROmxAny() = default;
  /// A text value.
  QOROmxAny(const char* text) : m_kind(Kind::String), m_text(text) {}
  /// A text value.
  QOROmxAny(const QORUnicodeString& text) : m_kind(Kind::String), m_text(text) {}
  /// A text value.
  QOROmxAny(QORUnicodeString&& text) : m_kind(Kind::String), m_text(std::move(text)) {}
  /// A text value.
  explicit QOROmxAny(std::string_view text) : m_kind(Kind::String), m_text(text) {}
  /// A copy owns its text, also of a value that borrows it (see BorrowText).
  QOROmxAny(const QOROmxAny& other);
  /// Takes over `other`'s value.
  QOROmxAny(QOROmxAny&& other);
  /// A copy of `other`'s value.
  QOROmxAny& operator=(const QOROmxAny& other);
  /// Takes over `other`'s value.
  QOROmxAny& operator=(QOROmxAny&& other);
  ~QOROmxAny() = default;

  /// True when no value was set.
  bool IsUnset() const { return m_kind == Kind::Unset; }
  /// What the value holds.
  Kind GetKind() const;

  /// The member `key` of an object. Negative when this is no object or has no such member;
  /// `out` is then unset. An `out` that views the same document already is reused as it is,
  /// so walking a document with the same few values costs no reference counting.
  [[nodiscard]] HRESULT MapGetValue(const QOROmxKeyString& key, QOROmxAny& out) const;
  /// The map's value at `key`, in `out`.
  [[nodiscard]] HRESULT MapGetValue(std::string_view key, QOROmxAny& out) const;
  /// For char text, which would otherwise fit both forms above.
  [[nodiscard]] HRESULT MapGetValue(const char* key, QOROmxAny& out) const {
    return MapGetValue(std::string_view(key ? key : ""), out);
  }
  /// Elements of an array; 0 for anything else.
  int Size() const;
  /// Element i of an array, counting from 1.
  QOROmxAny operator[](int i) const;
  /// The same into `out`, reused as MapGetValue reuses it; negative (and `out` unset) when
  /// this is no array or has no element i.
  [[nodiscard]] HRESULT ArrayGetValue(int i, QOROmxAny& out) const;

  /// Where a walk over the elements of an array stands; see ArrayNextValue.
  class ArrayCursor {
   private:
    friend class QOROmxAny;
    // The array walked, as its value's element storage holds it, and its next element.
    alignas(8) unsigned char m_array[16] = {};
    alignas(8) unsigned char m_next[16] = {};
    bool m_started = false;
    // In an array of a large text, read a window at a time: the window, the element's place
    // in it, and the document `m_next` is in, told by its address and stamp.
    std::size_t m_window = 0, m_inWindow = 0;
    const void* m_doc = nullptr;
    uint64_t m_stamp = 0;
  };
  /// Makes `out` the element after the one that `cursor` gave last, or the first for a new
  /// cursor, reused as ArrayGetValue reuses it: a walk from the first element to the last that
  /// takes each in constant time. False, and `out` unset, past the last element or when this is
  /// no array. A cursor serves one walk while its document lives; given another array, it
  /// starts at that array's first element.
  [[nodiscard]] bool ArrayNextValue(ArrayCursor& cursor, QOROmxAny& out) const;

  /// The text of the value (see above).
  operator QORUnicodeString() const;
  /// The value as text.
  std::string ToText() const;
  /// Appends the text of the value to `out`, without an intermediate copy.
  void AppendText(std::string& out) const;
  /// The text of the value (see above): a view of a string's text where it lies, otherwise
  /// the text written into `scratch`. Valid while both the value and `scratch` are unchanged.
  std::string_view TextView(std::string& scratch) const {
    std::string_view view;
    if (GetStringView(view)) return view;
    scratch.clear();
    AppendText(scratch);
    return scratch;
  }
  /// The text of a string value without a copy; false for every other kind.
  bool GetStringView(std::string_view& out) const {
    // Texts of their own, borrowed or in a document are read here, without a call: table
    // rows, lookups and walks over answers use nothing else.
    if (m_kind == Kind::StringValue) {
      out = Borrowed();
      return true;
    }
    if (m_kind != Kind::String) return false;
    out = m_borrowed ? Borrowed() : m_text.View();
    return true;
  }
  /// Makes this a string value holding `text`, reusing this value's own storage.
  QOROmxAny& SetText(std::string_view text) {
    m_kind = Kind::String;
    m_text.Assign(text);
    m_borrowed = false;
    if (m_doc) m_doc.reset();
    if (m_windowed) m_windowed.reset();
    return *this;
  }
  /// Makes this a string value that views `text` without a copy; `text` must outlive it. Any
  /// copy of the value, or a value moved from it, owns its text. For the rows a table hands
  /// out, whose texts stay put while they are read.
  QOROmxAny& BorrowText(std::string_view text) {
    static_assert(sizeof(const char*) + sizeof(std::size_t) <= sizeof m_element);
    m_kind = Kind::String;
    m_text.Clear();
    if (m_doc) m_doc.reset();
    if (m_windowed) m_windowed.reset();
    const char* data = text.data();
    const std::size_t size = text.size();
    std::memcpy(m_element, &data, sizeof data);
    std::memcpy(m_element + sizeof data, &size, sizeof size);
    m_borrowed = true;
    return *this;
  }

 private:
  friend class QOROmxJson;
  // `element` points to an element of `doc`, which the value copies bytewise.
  QOR_PLATFORM_LOCAL QOROmxAny(std::shared_ptr<const qor::json::Document> doc, const void* element);

  // Points this value at `element` of `doc`, keeping the reference it holds when it is
  // to the same document.
  QOR_PLATFORM_LOCAL void View(const std::shared_ptr<const qor::json::Document>& doc,
                               const void* element);
  // The root or array `array` of a text read a window at a time.
  QOR_PLATFORM_LOCAL QOROmxAny(std::shared_ptr<const qor::json::WindowedText> text, std::size_t array);
  QOR_PLATFORM_LOCAL std::size_t WindowedArray() const;
  QOR_PLATFORM_LOCAL HRESULT WindowedMember(std::string_view key, QOROmxAny& out) const;
  QOR_PLATFORM_LOCAL HRESULT WindowedElement(int i, QOROmxAny& out) const;
  QOR_PLATFORM_LOCAL bool WindowedNext(ArrayCursor& cursor, QOROmxAny& out) const;
  // Copies everything of `other` but a borrowed text, which becomes this value's own.
  void CopyFrom(const QOROmxAny& other);
  std::string_view Borrowed() const {
    const char* data = nullptr;
    std::size_t size = 0;
    std::memcpy(&data, m_element, sizeof data);
    std::memcpy(&size, m_element + sizeof data, sizeof size);
    return std::string_view(data, size);
  }

  Kind m_kind = Kind::Unset;
  // A string value whose text lies elsewhere: its address and size fill m_element.
  bool m_borrowed = false;
  QORUnicodeString m_text;
  // For values inside a parsed document: the document and the element's position in it, or
  // for a string the address and size of its text in the document.
  std::shared_ptr<const qor::json::Document> m_doc;
  alignas(8) unsigned char m_element[16] = {};
  // For the root and the cut arrays of a large text: the text; m_element holds which.
  std::shared_ptr<const qor::json::WindowedText> m_windowed;
};

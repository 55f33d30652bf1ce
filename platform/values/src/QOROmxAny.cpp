/*
 * Reads JSON as small values, each holding sixteen bytes and a share of the document or windowed
 * text those bytes refer to. A parse picks by size between one whole document and a windowed text,
 * and the root value remembers which; lookups by key, index or cursor then branch on it. Whatever
 * they find is put into the caller's value together with its own share of the document, so it
 * outlives the value it came from. A lookup that finds nothing resets the caller's value. Text is
 * only written out when asked for.
 */
#include "QOROmxAny.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <new>
#include <type_traits>

#include "QORJsonDocument.h"
#include "QORJsonWindowedText.h"
#include "QOROmxJson.h"
#include "QORNoThrow.h"
#include "QOROmxKeyString.h"
#include "QOROmxUTF8String.h"
#include "QORSameText.h"

namespace dom = simdjson::dom;

namespace {

// The same bytes serve three forms: a document element, a string's address and size, or the index
// of an array in a windowed text. The kind and the windowed pointer tell which one is there, so
// test them before giving the bytes a meaning.
constexpr std::size_t kElementBytes = 16;
static_assert(sizeof(dom::element) <= kElementBytes && alignof(dom::element) <= 8,
              "a document element must fit the value's element storage");
static_assert(std::is_trivially_copyable_v<dom::element>,
              "a document element is copied bytewise");
static_assert(QOROmxUTF8String::kParsePadding >= simdjson::SIMDJSON_PADDING,
              "UTF-8 text keeps the room the parser reads past its end");

// Copies the bytes out, since plain storage can't be read as an element through a cast. The result
// means something only for a value in a document that is not a string.
dom::element ElementOf(const unsigned char* bytes) {
  dom::element element;
  std::memcpy(static_cast<void*>(&element), bytes, sizeof element);
  return element;
}

// Folds the three number types into one kind; AppendNumber tells them apart again when it writes.
QOROmxAny::Kind KindOf(const dom::element& element) {
  switch (element.type()) {
    case dom::element_type::ARRAY:
      return QOROmxAny::Kind::Array;
    case dom::element_type::OBJECT:
      return QOROmxAny::Kind::Object;
    case dom::element_type::STRING:
      return QOROmxAny::Kind::StringValue;
    case dom::element_type::BOOL:
      return QOROmxAny::Kind::Bool;
    case dom::element_type::NULL_VALUE:
      return QOROmxAny::Kind::Null;
    case dom::element_type::INT64:
    case dom::element_type::UINT64:
    case dom::element_type::DOUBLE:
      return QOROmxAny::Kind::Number;
  }
  return QOROmxAny::Kind::Null;
}

// Puts `element` into a value's element storage, and gives the value's kind: a string as the
// address and size of its text, which then reads without the document's help, anything else
// as the element.
QOROmxAny::Kind Place(unsigned char* storage, const void* elementBytes) {
  dom::element element;
  std::memcpy(static_cast<void*>(&element), elementBytes, sizeof element);
  const QOROmxAny::Kind kind = KindOf(element);
  if (kind != QOROmxAny::Kind::StringValue) {
    std::memcpy(storage, elementBytes, sizeof element);
    return kind;
  }
  std::string_view text;
  // A string element always has its text; were it not read, the value reads as "".
  if (element.get_string().get(text) != simdjson::SUCCESS) text = {};
  // The address points into the document's own string memory, so whoever keeps these bytes must
  // also keep the document alive.
  const char* data = text.data();
  const std::size_t size = text.size();
  std::memcpy(storage, &data, sizeof data);
  std::memcpy(storage + sizeof data, &size, sizeof size);
  return kind;
}

// Needs no error check: the longest results, -9223372036854775808 and 18446744073709551615, take
// 20 characters each, so 24 are enough.
template <class Integer>
void AppendInteger(std::string& out, Integer value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// Tries the narrower reading first. 42 is written as signed; 9223372036854775808 is out of the
// signed range and falls to the unsigned step; 1.5 is refused by both, because simdjson doesn't
// turn a double into an integer, and goes to minify.
void AppendNumber(std::string& out, const dom::element& element) {
  int64_t signedValue = 0;
  if (element.get_int64().get(signedValue) == simdjson::SUCCESS) return AppendInteger(out, signedValue);
  uint64_t unsignedValue = 0;
  if (element.get_uint64().get(unsignedValue) == simdjson::SUCCESS) {
    return AppendInteger(out, unsignedValue);
  }
  // The shortest text that reads back as the same double, in JSON's form.
  out += simdjson::minify(element);
}

}  // namespace

QOROmxAny::QOROmxAny(std::shared_ptr<const qor::json::Document> doc, const void* element)
    : m_doc(std::move(doc)) {
  static_assert(sizeof m_element == kElementBytes);
  m_kind = Place(m_element, element);
}

// `array` is kNoArray for a root object, else an index into the text's arrays; the kind follows
// from that alone, and no window is parsed yet.
QOROmxAny::QOROmxAny(std::shared_ptr<const qor::json::WindowedText> text, std::size_t array)
    : m_windowed(std::move(text)) {
  m_kind = array == qor::json::WindowedText::kNoArray ? Kind::Object : Kind::Array;
  std::memcpy(m_element, &array, sizeof array);
}

// Meaningful only while m_windowed is set. For a root object it gives kNoArray, which AppendText
// accepts but ArrayAt must not be given.
std::size_t QOROmxAny::WindowedArray() const {
  std::size_t array = 0;
  std::memcpy(&array, m_element, sizeof array);
  return array;
}

QOROmxAny::Kind QOROmxAny::GetKind() const { return m_kind; }

// The copy never borrows: a borrowed text is assigned into the copy's own m_text, so it doesn't
// depend on how long the lender lives.
void QOROmxAny::CopyFrom(const QOROmxAny& other) {
  // The text first: it alone may not find memory, and the value then stays as it was.
  if (other.m_borrowed) {
    m_text.Assign(other.Borrowed());
  } else if (other.m_text.IsEmpty()) {
    // Values in a document keep no text of their own.
    m_text.Clear();
  } else {
    m_text = other.m_text;
  }
  m_kind = other.m_kind;
  m_doc = other.m_doc;
  m_windowed = other.m_windowed;
  std::memcpy(m_element, other.m_element, sizeof m_element);
  m_borrowed = false;
}

QOROmxAny::QOROmxAny(const QOROmxAny& other) { CopyFrom(other); }

QOROmxAny::QOROmxAny(QOROmxAny&& other) { *this = std::move(other); }

QOROmxAny& QOROmxAny::operator=(const QOROmxAny& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

QOROmxAny& QOROmxAny::operator=(QOROmxAny&& other) {
  if (this == &other) return *this;
  // `other` has a name here and so counts as an lvalue: this calls the copying assignment, which
  // gives the value a text of its own.
  if (other.m_borrowed) return *this = other;
  // Kind and element bytes stay behind in `other` while its document goes, so a moved-from value
  // may only be assigned or destroyed.
  m_kind = other.m_kind;
  m_text = std::move(other.m_text);
  m_doc = std::move(other.m_doc);
  m_windowed = std::move(other.m_windowed);
  std::memcpy(m_element, other.m_element, sizeof m_element);
  m_borrowed = false;
  return *this;
}

HRESULT QOROmxAny::MapGetValue(const QOROmxKeyString& key, QOROmxAny& out) const {
  return MapGetValue(key.View(), out);
}

// Turns this value into a view of `element`, whatever it was before. `element` must belong to
// `doc` and lie outside this value's own storage, since the old document may be released before
// Place reads it; callers pass the address of a local copy.
void QOROmxAny::View(const std::shared_ptr<const qor::json::Document>& doc, const void* element) {
  // Assigning a holder of the same document leaves the count alone.
  m_doc = doc;
  if (m_windowed) m_windowed.reset();
  m_text.Clear();
  m_borrowed = false;
  m_kind = Place(m_element, element);
}

// Walks the members in order, so the cost grows with their number, and a repeated key gives its
// first value: in {"a":1,"a":2} the key a reads 1.
HRESULT QOROmxAny::MapGetValue(std::string_view key, QOROmxAny& out) const {
  if (m_windowed) return WindowedMember(key, out);
  dom::object object;
  // `get` answers an error code whose zero is success, hence the negation.
  if (m_kind == Kind::Object && !ElementOf(m_element).get_object().get(object)) {
    // The first member of that name, as simdjson's at_key finds it; keys are compared inline,
    // as member names are a few bytes.
    for (auto field = object.begin(), end = object.end(); field != end; ++field) {
      if (field.key_length() != key.size()) continue;
      if (!QORSameText(std::string_view(field.key_c_str(), key.size()), key)) continue;
      const dom::element member = field.value();
      // `out` may be this very value; its document is this one then, and `member` a copy.
      out.View(m_doc, &member);
      return S_OK;
    }
  }
  out = QOROmxAny();
  return E_FAIL;
}

// Anything but an array has size 0, and a count above INT_MAX is answered as INT_MAX. The result
// is also the last valid index, as indexes start at 1.
int QOROmxAny::Size() const {
  if (m_kind != Kind::Array) return 0;
  if (m_windowed) {
    const std::size_t size = m_windowed->ArrayAt(WindowedArray()).size;
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
  }
  const dom::element element = ElementOf(m_element);
  dom::array array;
  if (element.get_array().get(array)) return 0;
  const std::size_t size = m_doc->ArraySize(array, element);
  return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

// An index out of range or a value that is no array gives a default value, so the result code can
// be dropped.
QOROmxAny QOROmxAny::operator[](int i) const {
  QOROmxAny item;
  (void)ArrayGetValue(i, item);
  return item;
}

// Indexes start at 1: i = 1 reads element 0. The test for i < 1 comes before the cast, where 0 - 1
// would wrap to a huge index, and the kind test comes before m_doc is used.
HRESULT QOROmxAny::ArrayGetValue(int i, QOROmxAny& out) const {
  if (m_windowed) return WindowedElement(i, out);
  const dom::element element = ElementOf(m_element);
  dom::array array;
  dom::element item;
  if (m_kind != Kind::Array || i < 1 || element.get_array().get(array) ||
      !m_doc->ArrayElement(array, element, static_cast<std::size_t>(i) - 1, item)) {
    out = QOROmxAny();
    return E_FAIL;
  }
  // `out` may be this very value; its document is this one then, and `item` a copy.
  out.View(m_doc, &item);
  return S_OK;
}

// Walks an array without counting from its start each time. The cursor keeps the array's element
// bytes and the position of the next unread element; used on another array, it starts at that
// one's beginning. On [10,20] three calls give 10, 20 and false, and further calls stay false
// because the stored position remains at the end.
bool QOROmxAny::ArrayNextValue(ArrayCursor& cursor, QOROmxAny& out) const {
  using Iterator = dom::array::iterator;
  static_assert(sizeof(Iterator) <= sizeof cursor.m_next && std::is_trivially_copyable_v<Iterator>,
                "an array position must fit the cursor");
  if (m_windowed) return WindowedNext(cursor, out);
  dom::array array;
  if (m_kind != Kind::Array || ElementOf(m_element).get_array().get(array)) {
    out = QOROmxAny();
    return false;
  }
  Iterator next = array.begin();
  if (cursor.m_started && std::memcmp(cursor.m_array, m_element, sizeof m_element) == 0) {
    std::memcpy(static_cast<void*>(&next), cursor.m_next, sizeof next);
  }
  if (!(next != array.end())) {
    out = QOROmxAny();
    return false;
  }
  const dom::element item = *next;
  // Steps on before storing, so the cursor names the element the next call gives.
  ++next;
  std::memcpy(cursor.m_array, m_element, sizeof m_element);
  std::memcpy(cursor.m_next, static_cast<const void*>(&next), sizeof next);
  cursor.m_started = true;
  // `out` may be this very value; `item` is a copy.
  out.View(m_doc, &item);
  return true;
}

using qor::json::WindowedText;

HRESULT QOROmxAny::WindowedMember(std::string_view key, QOROmxAny& out) const {
  // `out` may be this very value: hold the text while reading it.
  const std::shared_ptr<const WindowedText> text = m_windowed;
  if (m_kind == Kind::Object) {
    for (const WindowedText::Member& member : text->Members()) {
      if (member.key.size() != key.size() || !QORSameText(member.key, key)) continue;
      // A member whose array was cut is answered by its index alone; its windows are parsed when
      // elements are read.
      if (member.array != WindowedText::kNoArray) {
        out = QOROmxAny(text, member.array);
        return S_OK;
      }
      std::shared_ptr<const qor::json::Document> doc;
      const HRESULT hr = text->WindowDocument(WindowedText::kRuns, member.window, doc);
      dom::object members;
      if (FAILED(hr) || doc->Root().get_object().get(members)) break;
      // `position` counts members within the window, not the whole object: position 3 means three
      // steps from the window's first member.
      auto field = members.begin();
      for (std::size_t skip = 0; skip < member.position; ++skip) ++field;
      const dom::element value = field.value();
      out.View(doc, &value);
      return S_OK;
    }
  }
  out = QOROmxAny();
  return E_FAIL;
}

// Finds the window by binary search, which relies on `first` ascending from 0. With windows
// starting at 0, 100 and 250, i = 151 is index 150; the first window starting beyond it is number
// 2, so window 1 holds it, at offset 150 - 100 = 50.
HRESULT QOROmxAny::WindowedElement(int i, QOROmxAny& out) const {
  const std::shared_ptr<const WindowedText> text = m_windowed;
  const std::size_t arrayIndex = WindowedArray();
  if (m_kind == Kind::Array && i >= 1 && static_cast<std::size_t>(i) <= text->ArrayAt(arrayIndex).size) {
    const WindowedText::Array& array = text->ArrayAt(arrayIndex);
    const std::size_t index = static_cast<std::size_t>(i) - 1;
    const auto after = std::upper_bound(array.windows.begin(), array.windows.end(), index,
                                        [](std::size_t at, const WindowedText::Window& w) { return at < w.first; });
    const std::size_t window = static_cast<std::size_t>(after - array.windows.begin()) - 1;
    std::shared_ptr<const qor::json::Document> doc;
    dom::element element;
    dom::array elements;
    dom::element item;
    if (SUCCEEDED(text->WindowDocument(arrayIndex, window, doc)) &&
        WindowedText::WindowArray(*doc, array.wrap, element, elements) &&
        doc->ArrayElement(elements, element, index - array.windows[window].first, item)) {
      out.View(doc, &item);
      return S_OK;
    }
  }
  out = QOROmxAny();
  return E_FAIL;
}

// Does the work of ArrayNextValue across windows. Passing the same `out` on each call is the quick
// way, since it keeps the current window's document alive and the stored position usable;
// otherwise the window is fetched again and the elements already given are skipped.
bool QOROmxAny::WindowedNext(ArrayCursor& cursor, QOROmxAny& out) const {
  using Iterator = dom::array::iterator;
  if (m_kind != Kind::Array) {
    out = QOROmxAny();
    return false;
  }
  const std::shared_ptr<const WindowedText> text = m_windowed;
  const std::size_t arrayIndex = WindowedArray();
  const WindowedText::Array& array = text->ArrayAt(arrayIndex);
  // The cursor's array is told by the text's address and the array's index.
  unsigned char key[sizeof cursor.m_array] = {};
  const WindowedText* address = text.get();
  std::memcpy(key, &address, sizeof address);
  std::memcpy(key + sizeof address, &arrayIndex, sizeof arrayIndex);
  const bool same = cursor.m_started && std::memcmp(cursor.m_array, key, sizeof key) == 0;
  std::size_t window = same ? cursor.m_window : 0;
  std::size_t inWindow = same ? cursor.m_inWindow : 0;

  std::shared_ptr<const qor::json::Document> doc;
  dom::element element;
  dom::array elements;
  Iterator next;
  // `out` still views the document the cursor walks: go on where it stands.
  bool placed = same && out.m_doc && out.m_doc.get() == cursor.m_doc && out.m_doc->Stamp() == cursor.m_stamp &&
                WindowedText::WindowArray(*out.m_doc, array.wrap, element, elements);
  // Both address and stamp had to match, because a new document may lie at the address of a
  // released one. The stored position is then valid as it stands.
  if (placed) {
    doc = out.m_doc;
    std::memcpy(static_cast<void*>(&next), cursor.m_next, sizeof next);
  }
  // Only the first round can continue from the cursor. When a window is used up, say after its
  // third element of three, the next one starts at element 0 and has to be fetched.
  for (;; ++window, inWindow = 0, placed = false) {
    if (!placed) {
      if (window >= array.windows.size() || FAILED(text->WindowDocument(arrayIndex, window, doc))) break;
      if (!WindowedText::WindowArray(*doc, array.wrap, element, elements)) continue;
      next = elements.begin();
      for (std::size_t skip = 0; skip < inWindow && next != elements.end(); ++skip) ++next;
    }
    if (next != elements.end()) break;
  }

  std::memcpy(cursor.m_array, key, sizeof key);
  cursor.m_started = true;
  // Storing the window count as the position keeps a finished cursor finished: the next call finds
  // no window left and ends here again.
  if (window >= array.windows.size() || !doc || !(next != elements.end())) {
    cursor.m_window = array.windows.size();
    cursor.m_doc = nullptr;
    out = QOROmxAny();
    return false;
  }
  const dom::element item = *next;
  ++next;
  std::memcpy(cursor.m_next, static_cast<const void*>(&next), sizeof next);
  cursor.m_window = window;
  // Counts the elements given from this window, which is how many to skip if the position can't be
  // reused.
  cursor.m_inWindow = inWindow + 1;
  // A plain address that owns nothing; it is compared, never followed.
  cursor.m_doc = doc.get();
  cursor.m_stamp = doc->Stamp();
  out.View(doc, &item);
  return true;
}

QOROmxAny::operator QORUnicodeString() const {
  std::string_view view;
  if (GetStringView(view)) return QORUnicodeString(view);
  return QORUnicodeString(ToText());
}

std::string QOROmxAny::ToText() const {
  std::string text;
  AppendText(text);
  return text;
}

// A string value is added bare, without quotes or escapes, and a null adds nothing. Inside an
// array or object both keep their JSON form: "a" adds a, but ["a"] adds ["a"].
void QOROmxAny::AppendText(std::string& out) const {
  std::string_view view;
  if (GetStringView(view)) {
    out += view;
    return;
  }
  switch (m_kind) {
    case Kind::Unset:
    case Kind::Null:
    case Kind::String:
    case Kind::StringValue:
      return;
    case Kind::Bool: {
      bool value = false;
      const bool read = ElementOf(m_element).get_bool().get(value) == simdjson::SUCCESS;
      out += read && value ? "true" : "false";
      return;
    }
    case Kind::Number:
      AppendNumber(out, ElementOf(m_element));
      return;
    case Kind::Array:
    case Kind::Object:
      if (m_windowed) return m_windowed->AppendText(WindowedArray(), out);
      out += simdjson::minify(ElementOf(m_element));
      return;
  }
}

// The parser is told the text is padded only when the spare room behind it covers what simdjson
// reads past the end.
HRESULT QOROmxJson::parse(const QOROmxUTF8String& text, QOROmxAny& root) {
  return ParseText(text.View(), text.Spare() >= simdjson::SIMDJSON_PADDING, nullptr, root);
}

HRESULT QOROmxJson::parse(QOROmxUTF8String&& text, QOROmxAny& root) {
  // `text` is an lvalue here, so this picks the const overload and doesn't call itself.
  if (text.size() <= qor::json::WholeTextLimit()) return parse(text, root);
  // Hands the buffer over instead of copying a large text. `owned` has to live until ParseText
  // returns, as the view passed along points into it.
  QORUnicodeString owned = std::move(text).Release();
  return ParseText(owned.View(), false, &owned, root);
}

HRESULT QOROmxJson::parse(std::string_view text, QOROmxAny& root) {
  return ParseText(text, false, nullptr, root);
}

// Text of exactly the limit is still parsed whole; only longer text is tried as windows. `owned`,
// when not null, must hold the same text as `text` and may be emptied; when null, a copy is made
// for the windowed text to keep. On failure `root` is reset.
HRESULT QOROmxJson::ParseText(std::string_view text, bool padded, QORUnicodeString* owned, QOROmxAny& root) {
  if (text.size() > qor::json::WholeTextLimit()) {
    std::shared_ptr<const qor::json::WindowedText> windowed;
    const HRESULT hr = QORNoThrow([&] {
      QORUnicodeString copy;
      if (owned == nullptr) copy.Assign(text);
      // Both branches are lvalues of one type, so the choice itself copies nothing and the chosen
      // string is moved.
      return qor::json::WindowedText::Parse(std::move(owned ? *owned : copy), windowed);
    });
    if (FAILED(hr)) {
      root = QOROmxAny();
      return hr;
    }
    if (hr == S_OK) {
      // Array 0 is the root array. This is read before `windowed` is moved away on the next line.
      const std::size_t array = windowed->RootIsArray() ? 0 : qor::json::WindowedText::kNoArray;
      root = QOROmxAny(std::move(windowed), array);
      return S_OK;
    }
    // S_FALSE: no array or object at the root; the text was left where it was.
  }
  std::shared_ptr<const qor::json::Document> doc;
  const HRESULT hr = qor::json::Document::Parse(text, padded, doc);
  if (FAILED(hr)) {
    root = QOROmxAny();
    return hr;
  }
  // Taken before `doc` is moved; the move passes on ownership only, and the document stays where
  // the element expects it.
  const dom::element element = doc->Root();
  root = QOROmxAny(std::move(doc), &element);
  return S_OK;
}

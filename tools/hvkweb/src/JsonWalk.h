// A walk over a JSON text where it lies: no copy of it, no document built, nothing read
// behind its end. Made for the answers that hvkweb reads beside the module (up to the
// answer limit): simdjson wants padding behind the text, which the kept answer lacks, and
// so would cost a copy, and its document several times the text.
//
// The walk consumes one value at a time from where it stands. A text that is no JSON
// makes the step that meets the fault answer false, and every step after it too. Strings
// are decoded (escapes, surrogate pairs); their UTF-8 is not checked. One thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hvkweb {

class JsonWalk {
 public:
  explicit JsonWalk(std::string_view text) : m_text(text) {}

  // The first character of the next value: '{', '[', '"', or another one; 0 at the end.
  char Next();
  // Consumes a string; `text` views its decoded text, which lives in the walked text or,
  // when it held escapes, in `scratch`.
  bool String(std::string_view& text, std::string& scratch);
  // Consumes any value.
  bool Skip();
  // Consumes any value and calls `visit(decoded)` for each string in it, member names too.
  template <class Visit>
  bool Strings(Visit visit);
  // Consumes an object: for each member, `visit(name)`, which must consume its value.
  template <class Visit>
  bool Members(Visit visit);
  // Consumes an array: for each element, `visit()`, which must consume it.
  template <class Visit>
  bool Elements(Visit visit);
  // Whether the whole text was one value, with blanks at most behind it.
  bool Finished();

 private:
  void SkipBlanks();
  bool Take(char c);
  bool Fail();
  bool Enter();
  bool Scalar();
  // Consumes `open`, items separated by commas, each consumed by `item()`, and `close`.
  template <class Item>
  bool Sequence(char open, char close, Item item);

  std::string_view m_text;
  std::size_t m_at = 0;
  int m_depth = 0;
  bool m_failed = false;
};

template <class Item>
bool JsonWalk::Sequence(char open, char close, Item item) {
  if (!Enter() || !Take(open)) return Fail();
  if (!Take(close)) {
    do {
      if (!item()) return Fail();
    } while (Take(','));
    if (!Take(close)) return Fail();
  }
  --m_depth;
  return true;
}

template <class Visit>
bool JsonWalk::Members(Visit visit) {
  return Sequence('{', '}', [&] {
    std::string scratch;
    std::string_view name;
    return Next() == '"' && String(name, scratch) && Take(':') && visit(name);
  });
}

template <class Visit>
bool JsonWalk::Elements(Visit visit) {
  return Sequence('[', ']', visit);
}

template <class Visit>
bool JsonWalk::Strings(Visit visit) {
  const char next = Next();
  if (next == '{') {
    return Members([&](std::string_view name) {
      visit(name);
      return Strings(visit);
    });
  }
  if (next == '[') return Elements([&] { return Strings(visit); });
  if (next != '"') return Skip();
  std::string scratch;
  std::string_view text;
  if (!String(text, scratch)) return false;
  visit(text);
  return true;
}

}  // namespace hvkweb

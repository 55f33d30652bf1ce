/*
 * Writes the content of a JSON text as one canonical string in two ways, so that a test can
 * compare them. OracleDump walks simdjson's own parse; ValueDump walks a QOROmxAny and takes only
 * key names and their order from such a parse. DumpElement and DumpValue must write the same tags,
 * lengths and order, so a change of form in one belongs in the other too. Where the value's access
 * paths disagree, DumpValue adds a mark starting with '!'.
 */
#include "OracleJson.h"

#include <simdjson.h>

#include <charconv>
#include <cstdint>
#include <utility>

namespace dom = simdjson::dom;

namespace {

// Containers this deep or less also dump their compact text; deeper ones would make the
// dump of a deep nesting quadratic, and read through the plain document path anyway.
constexpr int kTextDepth = 3;

// 24 characters hold any 64-bit integer (the longest, -9223372036854775808, takes 20), so to_chars
// cannot run out of room.
template <class Integer>
std::string IntegerText(Integer value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

// A number as a value gives it: integers in full, doubles in simdjson's shortest form.
std::string NumberText(dom::element element) {
  int64_t signedValue = 0;
  // 9223372036854775808 is one too large for int64_t, so it fails here and is read as unsigned
  // below; a double fails both reads.
  if (element.get_int64().get(signedValue) == simdjson::SUCCESS) return IntegerText(signedValue);
  uint64_t unsignedValue = 0;
  if (element.get_uint64().get(unsignedValue) == simdjson::SUCCESS) return IntegerText(unsignedValue);
  return simdjson::minify(element);
}

// The byte length in front keeps content apart from structure: the string }! becomes 2:}! and
// cannot be taken for a closing brace and a mark.
void Counted(std::string& out, std::string_view text) {
  out += std::to_string(text.size());
  out += ':';
  out += text;
}

// {"a":[1]} gives {9:{"a":[1]}1:a[3:[1]1n1:1]}: the object's text, the key, then the array's text,
// its size 1 and the number.
void DumpElement(dom::element element, int depth, std::string& out) {
  switch (element.type()) {
    case dom::element_type::OBJECT: {
      out += '{';
      if (depth <= kTextDepth) Counted(out, simdjson::minify(element));
      // With a repeated key, as in {"a":1,"a":2}, the key is written twice, each time with the
      // first value, 1.
      for (const dom::key_value_pair member : dom::object(element)) {
        Counted(out, member.key);
        // A key read by name gives its first member, as every reader does.
        DumpElement(dom::object(element).at_key(member.key).value(), depth + 1, out);
      }
      out += '}';
      return;
    }
    case dom::element_type::ARRAY: {
      const dom::array array(element);
      out += '[';
      if (depth <= kTextDepth) Counted(out, simdjson::minify(element));
      out += std::to_string(array.size());
      for (const dom::element item : array) DumpElement(item, depth + 1, out);
      out += ']';
      return;
    }
    case dom::element_type::STRING:
      out += 's';
      Counted(out, std::string_view(element));
      return;
    case dom::element_type::INT64:
    case dom::element_type::UINT64:
    case dom::element_type::DOUBLE:
      out += 'n';
      Counted(out, NumberText(element));
      return;
    case dom::element_type::BOOL:
      out += bool(element) ? 't' : 'f';
      return;
    case dom::element_type::NULL_VALUE:
      out += 'z';
      return;
  }
}

std::string TextOf(const QOROmxAny& value) {
  std::string scratch;
  return std::string(value.TextView(scratch));
}

// Marks in the dump whatever reads differently by another path than by the walk.
void CheckOtherPaths(const QOROmxAny& array, int i, const QOROmxAny& walked, std::string& out) {
  QOROmxAny got;
  const bool read = SUCCEEDED(array.ArrayGetValue(i, got));
  if (!read || got.GetKind() != walked.GetKind() || TextOf(got) != TextOf(walked)) out += "!get";
  const QOROmxAny indexed = array[i];
  if (indexed.GetKind() != walked.GetKind() || TextOf(indexed) != TextOf(walked)) out += "!index";
}

// The value's own kind picks the branch, not the guide's. An object where the text has an array
// gets no members written, and the dump cannot match.
void DumpValue(const QOROmxAny& value, dom::element guide, int depth, std::string& out) {
  using Kind = QOROmxAny::Kind;
  switch (value.GetKind()) {
    case Kind::Object: {
      out += '{';
      if (depth <= kTextDepth) Counted(out, value.ToText());
      dom::object keys;
      if (guide.get_object().get(keys) == simdjson::SUCCESS) {
        for (const dom::key_value_pair member : keys) {
          Counted(out, member.key);
          QOROmxAny child;
          if (FAILED(value.MapGetValue(member.key, child))) out += "!member";
          DumpValue(child, keys.at_key(member.key).value(), depth + 1, out);
        }
      }
      QOROmxAny missing;
      // An object must refuse a key that it does not hold.
      if (SUCCEEDED(value.MapGetValue(std::string_view("\x01no such key"), missing))) out += "!missing";
      out += '}';
      return;
    }
    case Kind::Array: {
      out += '[';
      if (depth <= kTextDepth) Counted(out, value.ToText());
      const int size = value.Size();
      out += std::to_string(size);
      dom::array guides;
      const bool guided = guide.get_array().get(guides) == simdjson::SUCCESS;
      auto next = guided ? guides.begin() : dom::array::iterator();
      QOROmxAny::ArrayCursor cursor;
      QOROmxAny item;
      int walked = 0;
      while (value.ArrayNextValue(cursor, item)) {
        ++walked;
        CheckOtherPaths(value, walked, item, out);
        dom::element itemGuide;
        if (guided && next != guides.end()) {
          itemGuide = *next;
          ++next;
        }
        DumpValue(item, itemGuide, depth + 1, out);
      }
      if (walked != size) out += "!walk";
      // Valid positions run from 1 to size, so both neighbours must fail; for an empty array these
      // are 0 and 1.
      if (SUCCEEDED(value.ArrayGetValue(0, item)) || SUCCEEDED(value.ArrayGetValue(size + 1, item))) {
        out += "!range";
      }
      out += ']';
      return;
    }
    case Kind::StringValue:
    case Kind::String:
      out += 's';
      Counted(out, TextOf(value));
      return;
    case Kind::Number:
      out += 'n';
      Counted(out, TextOf(value));
      return;
    case Kind::Bool:
      out += TextOf(value) == "true" ? 't' : 'f';
      return;
    case Kind::Null:
      out += 'z';
      return;
    // DumpElement has no such tag, so an unset value shows as a difference.
    case Kind::Unset:
      out += 'u';
      return;
  }
}

}  // namespace

std::optional<std::string> OracleDump(std::string_view text) {
  dom::parser parser;
  dom::element root;
  // The `true` lets simdjson copy the text into a buffer with the padding it needs, as a
  // string_view promises none. `root` points into the parser, which must outlive the walk.
  if (parser.parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS) return std::nullopt;
  std::string out;
  DumpElement(root, 0, out);
  return out;
}

std::string ValueDump(const QOROmxAny& value, std::string_view text) {
  dom::parser parser;
  dom::element root;
  if (parser.parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS) return "!oracle";
  std::string out;
  DumpValue(value, root, 0, out);
  return out;
}

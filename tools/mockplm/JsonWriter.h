// Compact JSON text, written front to back. Strings are escaped, so any bytes of an id
// come back intact once parsed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mockplm {

class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  // The member name of the value written next.
  JsonWriter& Key(std::string_view name);
  JsonWriter& String(std::string_view value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();

  // Shorthands for a member with a value.
  JsonWriter& Member(std::string_view name, std::string_view value) { return Key(name).String(value); }
  JsonWriter& Member(std::string_view name, const char* value) { return Key(name).String(value); }
  JsonWriter& Member(std::string_view name, bool value) { return Key(name).Bool(value); }

  const std::string& Text() const& { return m_text; }
  // The text of a writer about to go, handed over without a copy.
  std::string Text() && { return std::move(m_text); }

 private:
  void BeforeValue();
  JsonWriter& Open(char bracket);
  JsonWriter& Close(char bracket);

  std::string m_text;
  // One entry per open object or array: whether it holds nothing yet.
  std::vector<bool> m_empty;
  bool m_afterKey = false;
};

}  // namespace mockplm

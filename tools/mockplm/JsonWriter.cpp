/*
 * Builds JSON text by appending to one string, placing commas by itself. Calls must nest properly:
 * each Begin has its End, and in an object a Key comes before each value.
 */
#include "JsonWriter.h"

#include "QORJsonEscape.h"

namespace mockplm {

namespace {

void AppendQuoted(std::string& out, std::string_view value) {
  out += '"';
  qor::json::AppendEscaped(value, [&out](std::string_view piece) { out += piece; });
  out += '"';
}

}  // namespace

// For {"a":true,"b":null}, the first Key finds the object empty and adds no comma, true uses up
// m_afterKey, and the second Key adds the comma. A top-level value has no entry in m_empty.
void JsonWriter::BeforeValue() {
  if (m_afterKey) {
    m_afterKey = false;
    return;
  }
  if (m_empty.empty()) return;
  if (!m_empty.back()) m_text += ',';
  m_empty.back() = false;
}

JsonWriter& JsonWriter::Open(char bracket) {
  BeforeValue();
  m_text += bracket;
  m_empty.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::Close(char bracket) {
  m_text += bracket;
  // The parent needs no update: Open already marked it as filled.
  m_empty.pop_back();
  return *this;
}

JsonWriter& JsonWriter::BeginObject() { return Open('{'); }
JsonWriter& JsonWriter::EndObject() { return Close('}'); }
JsonWriter& JsonWriter::BeginArray() { return Open('['); }
JsonWriter& JsonWriter::EndArray() { return Close(']'); }

JsonWriter& JsonWriter::Key(std::string_view name) {
  BeforeValue();
  AppendQuoted(m_text, name);
  m_text += ':';
  m_afterKey = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
  BeforeValue();
  AppendQuoted(m_text, value);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  m_text += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  m_text += "null";
  return *this;
}

}  // namespace mockplm

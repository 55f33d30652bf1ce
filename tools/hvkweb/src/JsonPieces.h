// JSON values written piece by piece into a TextWriter, for the outputs about many ids,
// which are too large to be one Json value first.
#pragma once

#include <cstddef>
#include <string_view>

#include "JsonText.h"
#include "TextList.h"
#include "TextWriter.h"
#include "VersionQueries.h"

namespace hvkweb {

inline void WriteJsonValue(TextWriter& out, std::string_view text) { AppendJsonString(out.Buffer(), text); }

inline void WriteJsonValue(TextWriter& out, bool value) { out << (value ? "true" : "false"); }

inline void WriteJsonValue(TextWriter& out, const TextList& texts) {
  out << '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out << ", ";
    WriteJsonValue(out, texts[i]);
  }
  out << ']';
}

// A failed query's value is null; why is told beside it.
template <class T>
void WriteJsonValue(TextWriter& out, const Answer<T>& answer) {
  if (!answer.Ok()) {
    out << "null";
    return;
  }
  WriteJsonValue(out, answer.value);
}

// An object's members, one after the other; Close ends it.
class JsonObjectWriter {
 public:
  explicit JsonObjectWriter(TextWriter& out) : m_out(out) { m_out << '{'; }
  // The member's name; its value is written next.
  void Name(std::string_view name) {
    if (!m_first) m_out << ", ";
    m_first = false;
    AppendJsonString(m_out.Buffer(), name);
    m_out << ": ";
  }
  template <class T>
  void Member(std::string_view name, const T& value) {
    Name(name);
    WriteJsonValue(m_out, value);
  }
  void Close() { m_out << '}'; }

 private:
  TextWriter& m_out;
  bool m_first = true;
};

}  // namespace hvkweb

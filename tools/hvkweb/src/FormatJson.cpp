#include "Errors.h"
#include "JsonText.h"
#include "VersionFormats.h"

namespace hvkweb {

namespace {

// The values as JsonLine writes them, piece by piece: the answers about many ids are too
// large to be one Json value first.
void WriteValue(TextWriter& out, std::string_view text) { AppendJsonString(out.Buffer(), text); }

void WriteValue(TextWriter& out, bool value) { out << (value ? "true" : "false"); }

void WriteValue(TextWriter& out, const TextList& texts) {
  out << '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out << ", ";
    WriteValue(out, texts[i]);
  }
  out << ']';
}

template <class T>
void WriteValue(TextWriter& out, const Answer<T>& answer) {
  if (!answer.Ok()) {
    out << "null";
    return;
  }
  WriteValue(out, answer.value);
}

// An object's members, one after the other; Close ends it.
class ObjectWriter {
 public:
  explicit ObjectWriter(TextWriter& out) : m_out(out) { m_out << '{'; }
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
    WriteValue(m_out, value);
  }
  void Close() { m_out << '}'; }

 private:
  TextWriter& m_out;
  bool m_first = true;
};

// An object with one member per id, its value from `pick`.
template <class Pick>
void WritePerId(TextWriter& out, const VersionReport& report, Pick pick) {
  ObjectWriter members(out);
  for (const IdAnswers& answers : report.ids) members.Member(answers.id, pick(answers));
  members.Close();
}

void WriteErrors(TextWriter& out, const VersionReport& report) {
  ObjectWriter errors(out);
  for (const auto& [query, hr] : FailedQueries(report)) errors.Member(query, HexCode(hr));
  errors.Close();
}

}  // namespace

void WriteVersionsJson(const VersionReport& report, TextWriter& out) {
  ObjectWriter json(out);
  json.Member("populate", HexCode(report.populate));
  json.Name("versions");
  WritePerId(out, report, [](const IdAnswers& a) -> const auto& { return a.versions; });
  json.Name("firstVersionOfGraph");
  WritePerId(out, report, [](const IdAnswers& a) -> const auto& { return a.firstVersionOfGraph; });
  json.Name("isFirstVersion");
  WritePerId(out, report, [](const IdAnswers& a) -> const auto& { return a.isFirstVersion; });
  json.Member("allFirstVersions", report.allFirstVersions);
  json.Name("errors");
  WriteErrors(out, report);
  json.Close();
  out << '\n';
}

std::string FormatVersionsJson(const VersionReport& report) {
  TextWriter out;
  WriteVersionsJson(report, out);
  return out.Text();
}

}  // namespace hvkweb

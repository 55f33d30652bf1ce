#include "HeaderLines.h"

#include <algorithm>
#include <optional>

#include "QORAsciiCase.h"

namespace qor::http {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBlanks = " \t";

bool IsTokenChar(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// One line without its CRLF; nothing when it may not be sent.
std::optional<HeaderField> ParseLine(std::string_view line) {
  // A bare CR or LF would split the header in two on the wire; NUL would truncate it.
  if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return std::nullopt;
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view name = line.substr(0, colon);
  if (!IsToken(name)) return std::nullopt;
  return HeaderField{std::string(name), std::string(TrimBlanks(line.substr(colon + 1)))};
}

}  // namespace

bool IsToken(std::string_view text) {
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); });
}

bool RequestHeaders::AddLines(std::string_view lines, bool coalesce) {
  std::vector<HeaderField> parsed;
  while (!lines.empty()) {
    // A text that stops without CRLF was cut short (a NUL in a C string does that).
    const auto end = lines.find(kLineEnd);
    if (end == std::string_view::npos) return false;
    std::optional<HeaderField> field = ParseLine(lines.substr(0, end));
    if (!field) return false;
    parsed.push_back(std::move(*field));
    lines.remove_prefix(end + kLineEnd.size());
  }
  for (HeaderField& field : parsed) Merge(std::move(field), coalesce);
  return true;
}

bool RequestHeaders::Has(std::string_view name) const {
  return std::any_of(m_fields.begin(), m_fields.end(),
                     [name](const HeaderField& field) { return QOREqualsIgnoringAsciiCase(field.name, name); });
}

void RequestHeaders::Merge(HeaderField field, bool coalesce) {
  const auto known = std::find_if(m_fields.begin(), m_fields.end(), [&field](const HeaderField& f) {
    return QOREqualsIgnoringAsciiCase(f.name, field.name);
  });
  if (known == m_fields.end()) {
    m_fields.push_back(std::move(field));
    return;
  }
  if (!coalesce) {
    known->value = std::move(field.value);
    return;
  }
  // Join only what has text, so no stray ", " appears at either end.
  if (field.value.empty()) return;
  if (!known->value.empty()) known->value += ", ";
  known->value += field.value;
}

}  // namespace qor::http

// The header fields of one request, added from "Name:value\r\n" lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qor::http {

struct HeaderField {
  std::string name;
  std::string value;
};

// True for a non-empty HTTP token (RFC 7230 tchar only).
bool IsToken(std::string_view text);

class RequestHeaders {
 public:
  // Adds every line of `lines`, each ended by CRLF, or none of them: refuses a line
  // without its CRLF, without ':', with an empty or non-token name, or with CR, LF or NUL
  // inside. Blanks around the value are dropped. A name already present (any case) gets
  // the new value joined with ", " under `coalesce`, else replaced in place.
  [[nodiscard]] bool AddLines(std::string_view lines, bool coalesce);
  bool Has(std::string_view name) const;
  const std::vector<HeaderField>& Fields() const { return m_fields; }

 private:
  void Merge(HeaderField field, bool coalesce);

  std::vector<HeaderField> m_fields;
};

}  // namespace qor::http

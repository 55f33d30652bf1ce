// QORHttpClient::AddRequestHeaders and OpenRequest with arbitrary text, no network. The
// first byte picks the modifiers, the rest is the header text (and, after it, a URL).
// Both must accept exactly what their documented rules accept, and the header fields kept
// must be sendable as they are.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "QORHttpClient.h"
#include "HeaderLines.h"

using qorfuzz::Fail;

namespace {

bool IsTokenChar(unsigned char c) {
  return std::isalnum(c) != 0 || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The header rules, written down apart from the client: every line ends with CRLF, holds
// no CR, LF or NUL inside and has a ':' after a non-empty token name.
bool ModelAccepts(std::string_view lines) {
  while (!lines.empty()) {
    const std::size_t end = lines.find("\r\n");
    if (end == std::string_view::npos) return false;
    const std::string_view line = lines.substr(0, end);
    lines.remove_prefix(end + 2);
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return false;
    const std::string_view name = line.substr(0, colon);
    if (!std::all_of(name.begin(), name.end(), [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); }))
      return false;
  }
  return true;
}

// The URL rules: http or https, nothing at or below a blank, no DEL, after the protocol
// version suffix is dropped.
bool ModelAcceptsUrl(std::string_view url) {
  constexpr std::string_view kSuffix = " HTTP/1.1";
  if (url.ends_with(kSuffix)) url.remove_suffix(kSuffix.size());
  if (url.empty()) return false;
  if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }))
    return false;
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos) return false;
  std::string scheme(url.substr(0, schemeEnd));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme == "http" || scheme == "https";
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) ==
                                                std::tolower(static_cast<unsigned char>(y)); });
}

// What the client keeps goes on the wire as it is: a token name, a value without line
// breaks or blanks at its ends, each name once.
void CheckFields(const qor::http::RequestHeaders& headers) {
  const auto& fields = headers.Fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const qor::http::HeaderField& field = fields[i];
    if (!qor::http::IsToken(field.name)) Fail("a kept name is no token");
    if (field.value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) Fail("a kept value breaks the line");
    if (!field.value.empty() && (field.value.front() == ' ' || field.value.back() == ' ' ||
                                 field.value.front() == '\t' || field.value.back() == '\t'))
      Fail("a kept value has blanks at its ends");
    for (std::size_t j = 0; j < i; ++j) {
      if (EqualsIgnoringCase(fields[j].name, field.name)) Fail("a name is kept twice");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned modifiers = (data[0] & 1) != 0 ? QOR_HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA : 0u;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The client takes C text: it ends at the first NUL.
  const std::string_view asCText(text.c_str());

  QORHttpClient client(nullptr, 1, 1);
  const bool accepted = client.AddRequestHeaders(text.c_str(), modifiers) == 0;
  if (accepted != ModelAccepts(asCText)) Fail("AddRequestHeaders differs from the header rules");

  // The same text, NULs and all, into the header list itself; twice, so names repeat.
  qor::http::RequestHeaders headers;
  const bool coalesce = modifiers != 0;
  const bool whole = headers.AddLines(text, coalesce);
  if (whole != ModelAccepts(text)) Fail("AddLines differs from the header rules");
  if (!whole && !headers.Fields().empty()) Fail("refused lines left fields behind");
  if (whole && !headers.AddLines(text, coalesce)) Fail("accepted lines refused the second time");
  CheckFields(headers);

  // What follows the last line break, as a URL.
  const std::size_t lastBreak = text.rfind('\n');
  const std::string url = lastBreak == std::string::npos ? text : text.substr(lastBreak + 1);
  const bool opened = client.OpenRequest("GET", url.c_str(), QOR_INTERNET_FLAG_KEEP_CONNECTION, nullptr) == 0;
  if (opened != ModelAcceptsUrl(url.c_str())) Fail("OpenRequest differs from the URL rules");
  return 0;
}

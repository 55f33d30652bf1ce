#include "AnswerHeaders.h"

#include <charconv>

#include "HeaderLines.h"
#include "QORAsciiCase.h"

namespace qor::http {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The items of a comma list; commas inside quoted strings do not split it.
std::vector<std::string_view> CommaItems(std::string_view value) {
  std::vector<std::string_view> items;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= value.size(); ++i) {
    if (i < value.size() && value[i] == '\\' && quoted) {
      ++i;
      continue;
    }
    if (i < value.size() && value[i] == '"') quoted = !quoted;
    if (i < value.size() && (value[i] != ',' || quoted)) continue;
    if (const std::string_view item = Trimmed(value.substr(start, i - start)); !item.empty()) items.push_back(item);
    start = i + 1;
  }
  return items;
}

std::int64_t LengthOf(std::string_view value) {
  std::int64_t length = -1;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
  return error == std::errc() && end == value.data() + value.size() && length >= 0 ? length : -1;
}

}  // namespace

std::vector<std::string> AuthenticateSchemes(std::string_view value) {
  std::vector<std::string> schemes;
  for (const std::string_view item : CommaItems(value)) {
    // A challenge opens with its scheme, then a blank; an item "name=value" is a parameter
    // of the challenge before it.
    const std::string_view scheme = item.substr(0, item.find_first_of(" \t="));
    const std::string_view rest = Trimmed(item.substr(scheme.size()));
    if (!IsToken(scheme) || rest.starts_with('=')) continue;
    schemes.emplace_back(scheme);
  }
  return schemes;
}

void AnswerHeaders::Take(std::string_view line) {
  if (line.starts_with("HTTP/")) {
    *this = AnswerHeaders{};
    return;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = Trimmed(line.substr(colon + 1));
  if (QOREqualsIgnoringAsciiCase(name, "content-type")) {
    contentType = value;
  } else if (QOREqualsIgnoringAsciiCase(name, "location")) {
    location = value;
  } else if (QOREqualsIgnoringAsciiCase(name, "content-length")) {
    announcedLength = LengthOf(value);
  } else if (QOREqualsIgnoringAsciiCase(name, "content-encoding")) {
    encoded = !value.empty() && !QOREqualsIgnoringAsciiCase(value, "identity");
  } else if (QOREqualsIgnoringAsciiCase(name, "www-authenticate") ||
             QOREqualsIgnoringAsciiCase(name, "proxy-authenticate")) {
    for (std::string& scheme : AuthenticateSchemes(value)) authenticateSchemes.push_back(std::move(scheme));
  }
}

}  // namespace qor::http

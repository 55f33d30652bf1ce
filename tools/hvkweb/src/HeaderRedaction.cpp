/*
 * Masks secret values in header lines before they are shown. RedactHeaderLines walks the lines in
 * order and decides from the text before the colon whether a field is secret. That decision
 * carries over to the folded lines below, so lines must arrive in their received order.
 */
#include "HeaderRedaction.h"

#include <algorithm>
#include <string_view>

#include "QORHvkWireFormat.h"

namespace hvkweb {

namespace {

constexpr std::string_view kSecretFields[] = {qorwire::kSecurityContextHeader, qorwire::kCsrfTokenHeader,
                                              "Cookie",        "Set-Cookie",
                                              "Authorization", "Proxy-Authorization"};
constexpr std::string_view kRedacted = "<redacted>";
constexpr std::string_view kBlanks = " \t";

// Folds only A to Z, so the result does not depend on the locale; the four-iterator std::equal
// answers false for different lengths.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&lower](char x, char y) { return lower(x) == lower(y); });
}

bool IsSecretField(std::string_view name) {
  return std::any_of(std::begin(kSecretFields), std::end(kSecretFields),
                     [name](std::string_view secret) { return EqualsIgnoringCase(name, secret); });
}

}  // namespace

std::vector<std::string> RedactHeaderLines(const std::vector<std::string>& lines) {
  std::vector<std::string> shown;
  shown.reserve(lines.size());
  bool secret = false;
  for (const std::string& line : lines) {
    // A line that begins with a blank goes on with the field before it.
    if (!line.empty() && kBlanks.find(line.front()) != std::string_view::npos) {
      // Keeps the indentation and leaves `secret` as it was, so a second continuation is masked
      // too.
      shown.push_back(secret ? line.substr(0, line.find_first_not_of(kBlanks)) + std::string(kRedacted)
                             : line);
      continue;
    }
    const std::size_t colon = line.find(':');
    std::string_view name = std::string_view(line).substr(0, colon);
    // Blanks before the colon must not hide a name: "Cookie : a=b" compares as "Cookie" and is
    // shown as "Cookie : <redacted>".
    name = name.substr(0, name.find_last_not_of(kBlanks) + 1);
    secret = colon != std::string::npos && IsSecretField(name);
    shown.push_back(secret ? line.substr(0, colon + 1) + " " + std::string(kRedacted) : line);
  }
  return shown;
}

}  // namespace hvkweb

#include "HeaderRedaction.h"

#include <algorithm>

#include "KnownSecrets.h"
#include "QORHvkWireFormat.h"

namespace hvkweb {

namespace {

constexpr std::string_view kSecretFields[] = {qorwire::kSecurityContextHeader,
                                              qorwire::kCsrfTokenHeader,
                                              "Cookie",
                                              "Set-Cookie",
                                              "Set-Cookie2",
                                              "Authorization",
                                              "Proxy-Authorization"};
constexpr std::string_view kRedacted = "<redacted>";
constexpr std::string_view kBlanks = " \t";

bool IsContinuation(std::string_view line) {
  return !line.empty() && kBlanks.find(line.front()) != std::string_view::npos;
}

std::vector<std::string> Redact(const std::vector<std::string>& lines, const KnownSecrets* secrets) {
  std::vector<std::string> shown;
  shown.reserve(lines.size());
  bool secret = false;
  for (const std::string& line : lines) {
    // A line that begins with a blank goes on with the field before it.
    if (IsContinuation(line)) {
      secret = secret || (secrets && secrets->AnyIn(line));
      shown.push_back(secret ? line.substr(0, line.find_first_not_of(kBlanks)) + std::string(kRedacted) : line);
      continue;
    }
    const HeaderField field = SplitHeaderField(line);
    secret = !field.name.empty() && (IsSecretFieldName(field.name) || (secrets && secrets->AnyIn(field.value)));
    shown.push_back(secret ? line.substr(0, line.find(':') + 1) + " " + std::string(kRedacted) : line);
  }
  return shown;
}

}  // namespace

bool IsSecretFieldName(std::string_view name) {
  return std::any_of(std::begin(kSecretFields), std::end(kSecretFields),
                     [name](std::string_view secret) { return EqualsIgnoringCase(name, secret); });
}

HeaderField SplitHeaderField(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || IsContinuation(line)) return {};
  std::string_view name = line.substr(0, colon);
  name = name.substr(0, name.find_last_not_of(kBlanks) + 1);
  return {name, TrimmedOf(line.substr(colon + 1), kBlanks)};
}

std::vector<std::string> RedactHeaderLines(const std::vector<std::string>& lines) { return Redact(lines, nullptr); }

std::vector<std::string> RedactHeaderLines(const std::vector<std::string>& lines, const KnownSecrets& secrets) {
  return Redact(lines, &secrets);
}

}  // namespace hvkweb

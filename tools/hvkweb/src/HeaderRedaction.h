// Header lines fit to be shown: the values that open a session or prove who is asking are
// replaced, so a trace can be pasted into a ticket.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "AsciiText.h"

namespace hvkweb {

class KnownSecrets;

// `lines` with the value of every SecurityContext, ZEL_CSRF_TOKEN, Cookie, Set-Cookie,
// Set-Cookie2, Authorization and Proxy-Authorization field (any case) shown as
// "<redacted>", a folded continuation of such a field too. Lines that are not fields pass
// unchanged.
std::vector<std::string> RedactHeaderLines(const std::vector<std::string>& lines);
// The same, and also the value of any field that holds one of `secrets`, whatever its name.
std::vector<std::string> RedactHeaderLines(const std::vector<std::string>& lines, const KnownSecrets& secrets);

// A header line's name and value, blanks around them left out; an empty name for a line
// that is not a field (no colon, or a folded continuation).
struct HeaderField {
  std::string_view name;
  std::string_view value;
};
HeaderField SplitHeaderField(std::string_view line);

// Whether `name` is one of the fields whose values are always redacted.
bool IsSecretFieldName(std::string_view name);

}  // namespace hvkweb

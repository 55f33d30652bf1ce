// Header lines fit to be shown: the values that open a session or prove who is asking are
// replaced, so a trace can be pasted into a ticket.
#pragma once

#include <string>
#include <vector>

namespace hvkweb {

// `lines` with the value of every SecurityContext, ZEL_CSRF_TOKEN, Cookie, Set-Cookie,
// Authorization and Proxy-Authorization field (any case) shown as "<redacted>", a folded
// continuation of such a field too. Lines that are not fields pass unchanged.
std::vector<std::string> RedactHeaderLines(const std::vector<std::string>& lines);

}  // namespace hvkweb

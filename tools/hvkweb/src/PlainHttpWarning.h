// The warning that a server reached by plain http:// on another machine sees the session's
// secrets travel in clear: the security context, the CSRF token and the session cookie.
#pragma once

#include <string>
#include <string_view>

#include "ServerUrl.h"
#include "Verbosity.h"

namespace hvkweb {

// Whether `host` (as ServerUrl holds it) names this machine by itself: "localhost" and the
// names below it, 127.0.0.0/8, ::1 (an IPv4-mapped 127 address too).
bool IsLoopbackHost(std::string_view host);

// The warning's line with its line feed, or empty for https or a loopback host.
std::string PlainHttpWarning(const ServerUrl& url);

// Writes that line to stderr, unless `verbosity` is quiet.
void WarnOfPlainHttp(const ServerUrl& url, const Verbosity& verbosity);

}  // namespace hvkweb

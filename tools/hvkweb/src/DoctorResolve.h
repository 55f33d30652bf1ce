// The first step of `hvkweb doctor`: the server's host name resolved as the system does.
#pragma once

#include <string>

#include "DoctorStep.h"

namespace hvkweb {

// The addresses of `host` (a name, an IPv4 address or a bracketed IPv6 one), or why it
// does not resolve.
DoctorStep ResolveStep(const std::string& host);

}  // namespace hvkweb

// A no-proxy list as curl reads it: names and addresses separated by commas or blanks; a
// name covers its subdomains (a leading dot changes nothing), an address may carry a
// prefix length ("10.0.0.0/8", "::1/128"), and a list of only "*" covers every host.
#pragma once

#include <string_view>

namespace qor::http {

// `host` as QORHttpSplitUrl gives it (IPv6 in brackets); a trailing dot is ignored.
bool InNoProxyList(std::string_view host, std::string_view list);

}  // namespace qor::http

// Whether a URL's host is this machine's loopback: 127.0.0.0/8, ::1 (also as ::ffff:127.x),
// or the name localhost.
#pragma once

#include <string>
#include <string_view>

namespace qor::http {

// `host` as QORHttpSplitUrl gives it (IPv6 in brackets); "localhost." counts too.
bool IsLoopbackHost(std::string_view host);

// The name `host` resolves, within `timeoutMs`, to loopback addresses only (as /etc/hosts
// may say). False when it resolves to nothing, to another address, or not in time.
bool ResolvesOnlyToLoopback(const std::string& host, long timeoutMs);

// The host of `url` is loopback; false for a URL that does not parse.
bool IsLoopbackUrl(const char* url);

}  // namespace qor::http

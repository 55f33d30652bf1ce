#include "PlainHttpWarning.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <iostream>

#include "AsciiText.h"
#include "TerminalText.h"

namespace hvkweb {

namespace {

bool IsLoopbackName(std::string_view host) {
  // A trailing dot names the same host.
  if (host.ends_with('.')) host.remove_suffix(1);
  constexpr std::string_view kLocalhost = "localhost";
  if (EqualsIgnoringCase(host, kLocalhost)) return true;
  // The character before the ending must be a dot: in "a.localhost" (11 characters) it is at index
  // 11 - 9 - 1 = 1, while "mylocalhost" has a 'y' there.
  return host.size() > kLocalhost.size() && host[host.size() - kLocalhost.size() - 1] == '.' &&
         EqualsIgnoringCase(host.substr(host.size() - kLocalhost.size()), kLocalhost);
}

bool IsLoopbackAddress(std::string_view host) {
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  // Cuts a zone such as "%lo", which inet_pton does not accept.
  const std::string text(host.substr(0, host.find('%')));
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

}  // namespace

bool IsLoopbackHost(std::string_view host) { return IsLoopbackName(host) || IsLoopbackAddress(host); }

std::string PlainHttpWarning(const ServerUrl& url) {
  if (!EqualsIgnoringCase(url.protocol, "http") || IsLoopbackHost(url.host)) return {};
  return "hvkweb: warning: plain http to " + TerminalText(url.host) +
         ": the security context, the CSRF token and the session cookie go unencrypted (use https://)\n";
}

void WarnOfPlainHttp(const ServerUrl& url, const Verbosity& verbosity) {
  if (verbosity.quiet) return;
  std::cerr << PlainHttpWarning(url) << std::flush;
}

}  // namespace hvkweb

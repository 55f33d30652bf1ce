/*
 * Judges a host by its text alone, with no name lookup: the name is compared first, then bracketed
 * text is parsed as IPv6 and other text as IPv4.
 */
#include "LoopbackHost.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <string>

#include "QORAsciiCase.h"
#include "QORHttpUrl.h"

namespace qor::http {

namespace {

bool IsLoopbackIpv4(const in_addr& address) { return (ntohl(address.s_addr) >> 24) == 127; }

}  // namespace

bool IsLoopbackHost(std::string_view host) {
  if (QOREqualsIgnoringAsciiCase(host, "localhost")) return true;
  const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
  const std::string address(bracketed ? host.substr(1, host.size() - 2) : host);
  in_addr v4{};
  if (!bracketed) return inet_pton(AF_INET, address.c_str(), &v4) == 1 && IsLoopbackIpv4(v4);
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  if (!IN6_IS_ADDR_V4MAPPED(&v6)) return false;
  std::copy(v6.s6_addr + 12, v6.s6_addr + 16, reinterpret_cast<unsigned char*>(&v4.s_addr));
  return IsLoopbackIpv4(v4);
}

bool IsLoopbackUrl(const char* url) {
  QORHttpUrlParts parts;
  return QORHttpSplitUrl(url, parts) && IsLoopbackHost(parts.host);
}

}  // namespace qor::http

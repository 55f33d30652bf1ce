// The address of a PLM server as the user writes it, split into the connection's parts.
#pragma once

#include <string>
#include <string_view>

namespace hvkweb {

struct ServerUrl {
  // "http" or "https".
  std::string protocol;
  // A host name (an international one in its ASCII form), an IPv4 address or a bracketed
  // IPv6 address.
  std::string host;
  std::string port;
  // The server application's path without leading or trailing slash; may be empty.
  std::string uri;
};

// Reads "protocol://host[:port][/uri]" with libcurl's URL parser. The port defaults to the
// protocol's (80, 443). No user name or password, query or fragment, blank or control
// character is taken. The module writes protocol://host:port/uri itself, so the uri loses
// its slashes here. False with `error` saying what is wrong.
bool ParseServerUrl(std::string_view text, ServerUrl& url, std::string& error);

}  // namespace hvkweb

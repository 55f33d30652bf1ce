#include "ServerUrl.h"

#include <algorithm>
#include <cctype>

namespace hvkweb {

namespace {

constexpr std::string_view kShape = "expected protocol://host:port/uri";

bool HasBlankOrControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
}

bool IsHostNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

bool IsIpv6Char(char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; }

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

bool ParseProtocol(std::string_view text, ServerUrl& url, std::string& error) {
  url.protocol = Lowered(text);
  if (url.protocol == "http" || url.protocol == "https") return true;
  error = "protocol \"" + std::string(text) + "\" is not supported: use http or https";
  return false;
}

// Splits "host[:port]"; a bracketed IPv6 address keeps its brackets, as URLs need them.
bool ParseAuthority(std::string_view authority, ServerUrl& url, std::string& error) {
  if (authority.find('@') != std::string_view::npos) {
    error = "user names or passwords in the server URL are not supported";
    return false;
  }
  std::string_view host = authority;
  std::string_view port;
  bool hasPort = false;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    const std::string_view inside = close == std::string_view::npos ? "" : authority.substr(1, close - 1);
    if (inside.empty() || !std::all_of(inside.begin(), inside.end(), IsIpv6Char)) {
      error = "\"" + std::string(authority) + "\" is not a bracketed IPv6 address";
      return false;
    }
    host = authority.substr(0, close + 1);
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) {
      error = "unexpected text after the IPv6 address: \"" + std::string(rest) + "\"";
      return false;
    }
    hasPort = !rest.empty();
    if (hasPort) port = rest.substr(1);
  } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    hasPort = true;
  }
  if (host.empty()) {
    error = std::string("no host name; ") + std::string(kShape);
    return false;
  }
  if (!host.starts_with('[') && !std::all_of(host.begin(), host.end(), IsHostNameChar)) {
    error = "\"" + std::string(host) + "\" is not a host name";
    return false;
  }
  url.host = host;
  if (!hasPort) {
    url.port = url.protocol == "https" ? "443" : "80";
    return true;
  }
  const bool digits = !port.empty() && port.size() <= 5 &&
                      std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
  const int number = digits ? std::stoi(std::string(port)) : 0;
  if (number < 1 || number > 65535) {
    error = "port \"" + std::string(port) + "\" is not a number from 1 to 65535";
    return false;
  }
  url.port = port;
  return true;
}

}  // namespace

bool ParseServerUrl(std::string_view text, ServerUrl& url, std::string& error) {
  url = ServerUrl{};
  if (text.empty()) {
    error = std::string("the server URL is empty; ") + std::string(kShape);
    return false;
  }
  if (HasBlankOrControl(text)) {
    error = "the server URL holds a blank or a control character";
    return false;
  }
  const auto schemeEnd = text.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) {
    error = "\"" + std::string(text) + "\" names no protocol; " + std::string(kShape);
    return false;
  }
  if (!ParseProtocol(text.substr(0, schemeEnd), url, error)) return false;

  const std::string_view rest = text.substr(schemeEnd + 3);
  if (rest.find_first_of("?#") != std::string_view::npos) {
    error = "a server URL takes no query or fragment";
    return false;
  }
  const auto slash = rest.find('/');
  if (!ParseAuthority(rest.substr(0, slash), url, error)) return false;

  std::string_view uri = slash == std::string_view::npos ? "" : rest.substr(slash);
  while (uri.starts_with('/')) uri.remove_prefix(1);
  while (uri.ends_with('/')) uri.remove_suffix(1);
  url.uri = uri;
  return true;
}

}  // namespace hvkweb

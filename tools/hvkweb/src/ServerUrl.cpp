#include "ServerUrl.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace hvkweb {

namespace {

constexpr std::string_view kShape = "expected protocol://host:port/uri";

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// One part of a parsed URL; nullopt when the URL has none.
std::optional<std::string> Part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  const CURLUcode code = curl_url_get(url, part, &text, flags);
  // Some versions hand out the text even with an error, such as a failed punycode conversion.
  const std::unique_ptr<char, decltype(&curl_free)> held(text, &curl_free);
  if (code != CURLUE_OK || text == nullptr) return std::nullopt;
  return std::string(text);
}

bool HasBlankOrControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
}

// The host and port as written, for messages and for what libcurl forgives (an empty port).
struct Authority {
  std::string_view host;
  std::optional<std::string_view> port;
};

Authority AuthorityOf(std::string_view rest) {
  const std::string_view authority = rest.substr(0, rest.find('/'));
  std::size_t hostEnd = authority.find(':');
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    hostEnd = close == std::string_view::npos ? close : close + 1;
  }
  if (hostEnd >= authority.size()) return {authority, std::nullopt};
  const std::string_view after = authority.substr(hostEnd);
  return {authority.substr(0, hostEnd), after.starts_with(':') ? after.substr(1) : after};
}

std::string PortError(std::string_view port) {
  return "port \"" + std::string(port) + "\" is not a number from 1 to 65535";
}

// What libcurl's refusal means for a server URL.
std::string ParseError(CURLUcode code, const Authority& authority) {
  switch (code) {
    case CURLUE_BAD_PORT_NUMBER:
      return PortError(authority.port.value_or(""));
    case CURLUE_NO_HOST:
      return std::string("no host name; ") + std::string(kShape);
    case CURLUE_BAD_HOSTNAME:
      return "\"" + std::string(authority.host) + "\" is not a host name";
    case CURLUE_BAD_IPV6:
      return "\"" + std::string(authority.host) + "\" is not a bracketed IPv6 address";
    default:
      return std::string("not a URL: ") + curl_url_strerror(code) + "; " + std::string(kShape);
  }
}

// The host as the module should send it: ASCII (an international name in its punycode
// form, which libcurl makes in the user's locale) with an IPv6 zone kept.
bool HostOf(CURLU* parsed, std::string_view written, std::string& host, std::string& error) {
  const std::optional<std::string> ascii = Part(parsed, CURLUPART_HOST, CURLU_PUNYCODE);
  if (!ascii) {
    error = "cannot write the host name \"" + std::string(written) +
            "\" in ASCII (an international name needs libcurl with IDN and a UTF-8 locale)";
    return false;
  }
  host = *ascii;
  if (const std::optional<std::string> zone = Part(parsed, CURLUPART_ZONEID); zone && host.ends_with(']'))
    host.insert(host.size() - 1, "%25" + *zone);
  return true;
}

// The checks libcurl leaves to us: what a server URL may hold beyond a URL.
bool CheckShape(std::string_view text, std::string& error) {
  if (text.empty()) {
    error = std::string("the server URL is empty; ") + std::string(kShape);
    return false;
  }
  if (HasBlankOrControl(text)) {
    error = "the server URL holds a blank or a control character";
    return false;
  }
  // libcurl would take "http:/host" and "http:///host" for "http://host".
  const auto schemeEnd = text.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) {
    error = "\"" + std::string(text) + "\" names no protocol; " + std::string(kShape);
    return false;
  }
  if (text.substr(schemeEnd + 3).starts_with('/')) {
    error = std::string("no host name; ") + std::string(kShape);
    return false;
  }
  // An empty query or fragment is one too, though libcurl drops it.
  if (text.find_first_of("?#") != std::string_view::npos) {
    error = "a server URL takes no query or fragment";
    return false;
  }
  return true;
}

bool CheckParts(CURLU* parsed, const Authority& authority, ServerUrl& url, std::string& error) {
  url.protocol = Part(parsed, CURLUPART_SCHEME).value_or("");
  if (url.protocol != "http" && url.protocol != "https") {
    error = "protocol \"" + url.protocol + "\" is not supported: use http or https";
    return false;
  }
  // "http://host:1@other:2/" reaches other:2, whatever the first part looks like.
  if (Part(parsed, CURLUPART_USER) || Part(parsed, CURLUPART_PASSWORD) || Part(parsed, CURLUPART_OPTIONS)) {
    error = "user names or passwords in the server URL are not supported";
    return false;
  }
  url.port = Part(parsed, CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or("");
  if ((authority.port && authority.port->empty()) || url.port == "0") {
    error = PortError(authority.port.value_or(url.port));
    return false;
  }
  return HostOf(parsed, authority.host, url.host, error);
}

}  // namespace

bool ParseServerUrl(std::string_view text, ServerUrl& url, std::string& error) {
  url = ServerUrl{};
  if (!CheckShape(text, error)) return false;
  const Authority authority = AuthorityOf(text.substr(text.find("://") + 3));

  const UrlHandle parsed(curl_url());
  if (!parsed) {
    error = "cannot parse the server URL: out of memory";
    return false;
  }
  const std::string copy(text);
  const CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (code != CURLUE_OK) {
    error = ParseError(code, authority);
    return false;
  }
  if (!CheckParts(parsed.get(), authority, url, error)) return false;

  const std::string path = Part(parsed.get(), CURLUPART_PATH).value_or("");
  std::string_view uri = path;
  while (uri.starts_with('/')) uri.remove_prefix(1);
  while (uri.ends_with('/')) uri.remove_suffix(1);
  url.uri = uri;
  return true;
}

}  // namespace hvkweb

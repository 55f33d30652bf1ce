// QORHttpUrl: the parts of an absolute URL that name its server, as the HTTP client's URL
// parser reads them. A caller that joins a URL from pieces checks with it, before anything
// is sent, that the URL names the server it meant: a piece holding "@", "/", "?" or "#"
// moves the host, the port or both.
#pragma once

#include <string>

#include "QORPlatformExport.h"

/// The parts of a URL.
struct QORHttpUrlParts {
  /// In lower case, such as "http".
  std::string scheme;
  /// As the client will reach it: a numeric IPv4 address in its dotted form ("127.1" is
  /// "127.0.0.1"), an IPv6 address in brackets, percent escapes decoded.
  std::string host;
  /// Empty when the URL names none.
  std::string port;
};

/// Splits `url` into `parts`. False when the parser refuses it: no scheme or one the client
/// does not know, no host, a blank or a control character, a port that is not a number.
[[nodiscard]] QOR_PLATFORM_API bool QORHttpSplitUrl(const char* url, QORHttpUrlParts& parts);

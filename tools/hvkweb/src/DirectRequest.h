// A request of a method that the module's web manager does not send (it only POSTs): GET,
// PUT or DELETE, through the platform's HTTP client under the settings that the session
// applied, with the security context and, when asked, the CSRF token as the web manager
// sends them. Its exchanges are seen by the HTTP client's observers (-v, the error line).
#pragma once

#include <string>
#include <vector>

namespace hvkweb {

struct DirectRequest {
  std::string method;
  // protocol://host:port/uri, then the path.
  std::string server;
  std::string path;
  std::string securityContext;
  // "Name: value", each name once.
  std::vector<std::string> headerLines;
  bool csrf = false;
  // Sent only by a method that takes a body.
  std::string body;
};

struct DirectAnswer {
  std::string code;
  std::string status;
  std::string body;
};

// Whether `method` sends a body: POST and PUT.
bool TakesBody(const std::string& method);

// Sends `request`; false when no whole answer came (the HTTP client's observers tell why),
// also to the token's GET. The token header goes as the web manager sends it: empty when
// the token answer held none. A header line of the caller that names the security context
// or the token is left out: those are the connection's.
[[nodiscard]] bool SendDirect(const DirectRequest& request, DirectAnswer& answer);

}  // namespace hvkweb

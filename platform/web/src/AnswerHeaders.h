// What one answer's header block says that a person may need (a login, a size), read a line
// at a time as the lines arrive, so that no line is kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qor::http {

struct AnswerHeaders {
  std::string contentType;
  std::string location;
  // The scheme names of WWW-Authenticate and Proxy-Authenticate, in their order.
  std::vector<std::string> authenticateSchemes;
  // The body length a Content-Length line announced; -1 without one (or an unreadable one).
  std::int64_t announcedLength = -1;
  // A Content-Encoding other than identity: the announced length is not the body's.
  bool encoded = false;

  // Takes one line without its CRLF; a status line starts a new block.
  void Take(std::string_view line);
};

// The scheme names of one WWW-Authenticate value: "Basic realm=\"x\", Bearer" gives Basic
// and Bearer; the parameters are left out.
std::vector<std::string> AuthenticateSchemes(std::string_view value);

}  // namespace qor::http

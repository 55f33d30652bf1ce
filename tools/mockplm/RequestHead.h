// What the server learns from a request's head (its request line and header fields, up to
// the blank line) before cpp-httplib parses it: enough to refuse a request by its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mockplm {

struct HeadFacts {
  // The request line, its CRLF left out.
  std::size_t requestLine = 0;
  // The longest header field line, its CRLF left out; the request line is not counted.
  std::size_t longestField = 0;
  // The announced Content-Length, saturated at the largest value; false when none is.
  bool hasContentLength = false;
  std::uint64_t contentLength = 0;
  // Whether the body comes in the chunked transfer coding.
  bool chunked = false;
};

// Where the head at the start of `bytes` ends (just past its blank line), or npos while it
// has not ended. `from` is where the search may start: earlier bytes were searched already.
std::size_t HeadEnd(std::string_view bytes, std::size_t from = 0);

// The facts of `head`, a whole head as HeadEnd delimits it.
HeadFacts ReadHeadFacts(std::string_view head);

}  // namespace mockplm

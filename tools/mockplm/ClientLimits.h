// What one client may cost the server: the bounds that a hostile or broken client meets.
#pragma once

#include <chrono>
#include <cstddef>

namespace mockplm {

struct ClientLimits {
  // The request line and header fields together, their blank line included.
  std::size_t maxHeaderBytes = 64 * 1024;
  // The data of a request body; 0: no limit.
  std::size_t maxBodyBytes = 0;
  // A request's head must have come whole this long after its first byte; each later read
  // of its body waits this long at most.
  std::chrono::milliseconds readTimeout{5000};
  // Each write of an answer waits this long at most for the client to take bytes.
  std::chrono::milliseconds writeTimeout{5000};
  // A kept-alive connection waits this long for its next request.
  std::chrono::milliseconds idleTimeout{5000};
};

}  // namespace mockplm

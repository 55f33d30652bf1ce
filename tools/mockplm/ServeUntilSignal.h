// Serving the mock server as a program does: until SIGINT or SIGTERM.
#pragma once

#include <functional>

#include "MockPlmServer.h"

namespace mockplm {

// Starts a server of `options`, tells `listening` once it listens, and serves until the
// process receives SIGINT or SIGTERM, then stops it. Both signals are blocked in the
// calling thread first, so the server's threads inherit the mask and only the wait takes
// them. The server keeps no record of the requests. False, right away, when the server
// cannot listen.
bool ServeUntilSignal(const Options& options, const std::function<void(const MockPlmServer&)>& listening);

}  // namespace mockplm

// Why a server could not listen on an address: told to a person who started it.
#pragma once

#include <string>

namespace mockplm {

// Tries to bind a socket to `host`:`port` as the server does and answers the system's reason
// when that fails ("Address already in use"), with a hint to `--port 0` when the port is
// taken; empty when the address can be bound now.
std::string ListenFailureReason(const std::string& host, int port);

}  // namespace mockplm

// The connection "PLM1" pointing the module at a mock server on loopback.
#pragma once

#include <string>

namespace qorbench {

// Makes the connection "PLM1" the one of the server on loopback at `port` (plain HTTP, URI
// "plm"), sending `securityContext`; false when the platform refuses it.
bool ConnectModule(int port, const std::string& securityContext);

}  // namespace qorbench

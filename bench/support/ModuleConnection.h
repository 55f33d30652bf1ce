// The connection "PLM1" pointing the module at a mock server on loopback.
#pragma once

#include <string>

#include "MockPlmServer.h"

namespace qorbench {

// Makes the connection "PLM1" the one of `server`, sending `securityContext`; false when the
// platform refuses it.
bool ConnectModule(const mockplm::MockPlmServer& server, const std::string& securityContext);

}  // namespace qorbench

// The mock PLM server behind a slow link, for the link benchmark: paced answers of generated
// version graphs.
#pragma once

#include <memory>
#include <string>

#include "MockPlmServer.h"

namespace qorbench {

struct Link {
  long long bytesPerSecond = 0;
  int delayMs = 0;
};

// A server on loopback behind `link` whose version-graph POST answers `answer`, compressed
// when `compress` and the request accepts it; null when it cannot start.
std::unique_ptr<mockplm::MockPlmServer> StartLinkServer(const Link& link, bool compress, std::string answer,
                                                        const std::string& securityContext);

}  // namespace qorbench

#include "LinkSite.h"

namespace qorbench {

std::unique_ptr<mockplm::MockPlmServer> StartLinkServer(const Link& link, bool compress, std::string answer,
                                                        const std::string& securityContext) {
  mockplm::Options options;
  options.uri = "/plm";
  options.securityContext = securityContext;
  options.compress = compress;
  options.bytesPerSecond = link.bytesPerSecond;
  options.delayMs = link.delayMs;
  auto server = std::make_unique<mockplm::MockPlmServer>(options);
  if (!server->Start()) return nullptr;
  // The same bytes for every request: the answer a real server sends, with all its members.
  server->SetFault(mockplm::Fault::ForcedStatus(200, std::move(answer)));
  return server;
}

}  // namespace qorbench

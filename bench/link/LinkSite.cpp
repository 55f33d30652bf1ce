#include "LinkSite.h"

#include "QORIPLMCompConnectionService.h"
#include "QOROmxSR.h"
#include "QORPLMComponentServices.h"
#include "QORPLMConnectionKeys.h"
#include "QORPLMRepositoryName.h"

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

bool ConnectModule(const mockplm::MockPlmServer& server, const std::string& securityContext) {
  QOROmxSR<QORIPLMCompConnectionService> service;
  if (FAILED(QORPLMComponentServices::GetConnectionService(service.put())) || !service) return false;
  QOROmxOHMap parameters;
  (void)parameters.InsertItem(ENV_SERVERPROTOCOL, "http");
  (void)parameters.InsertItem(ENV_SERVERNAME, "127.0.0.1");
  (void)parameters.InsertItem(ENV_SERVERPORT, QORUnicodeString(std::to_string(server.Port())));
  (void)parameters.InsertItem(ENV_URI, "plm");
  (void)parameters.InsertItem(SECURITY_CONTEXT, QORUnicodeString(securityContext));
  (void)service->RemoveAllConnections();
  return SUCCEEDED(service->RegisterConnection(QORPLMRepositoryName("PLM1"), 0, &parameters));
}

}  // namespace qorbench

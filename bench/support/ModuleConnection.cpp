/*
 * Collects the loopback server's address, the port as text and the security context in a parameter
 * map, and registers them with the platform's connection service.
 */
#include "ModuleConnection.h"

#include "QORIPLMCompConnectionService.h"
#include "QOROmxSR.h"
#include "QORPLMComponentServices.h"
#include "QORPLMConnectionKeys.h"
#include "QORPLMRepositoryName.h"

namespace qorbench {

bool ConnectModule(int port, const std::string& securityContext) {
  QOROmxSR<QORIPLMCompConnectionService> service;
  // An empty holder counts as failure even with a success code, since service is dereferenced
  // below.
  if (FAILED(QORPLMComponentServices::GetConnectionService(service.put())) || !service) return false;
  QOROmxOHMap parameters;
  (void)parameters.InsertItem(ENV_SERVERPROTOCOL, "http");
  (void)parameters.InsertItem(ENV_SERVERNAME, "127.0.0.1");
  (void)parameters.InsertItem(ENV_SERVERPORT, QORUnicodeString(std::to_string(port)));
  (void)parameters.InsertItem(ENV_URI, "plm");
  (void)parameters.InsertItem(SECURITY_CONTEXT, QORUnicodeString(securityContext));
  (void)service->RemoveAllConnections();
  // This result alone decides the answer; those of the inserts and the removal are discarded.
  return SUCCEEDED(service->RegisterConnection(QORPLMRepositoryName("PLM1"), 0, &parameters));
}

}  // namespace qorbench

// versions_of: asks a PLM server for the version graphs of physical ids and prints, for each
// id, every version of its graph and whether the id is the graph's first version.
//
//   versions_of PROTOCOL HOST PORT URI SECURITY_CONTEXT ID...
//   versions_of http 127.0.0.1 18080 plm ctx-demo 2D6C1A9E00004F1866A1B0C300000103
#include <cstdio>
#include <string>

#include "QORIHvkModelVersionService.h"
#include "QORIHvkWebManager.h"
#include "QORIPLMCompConnectionService.h"
#include "QORObjectModel.h"
#include "QOROmxArray.h"
#include "QOROmxOHMap.h"
#include "QOROmxSR.h"
#include "QORPLMComponentServices.h"
#include "QORPLMConnectionKeys.h"
#include "QORPLMID.h"
#include "QORPLMObjectFactory.h"
#include "QORPLMRepositoryName.h"
#include "QORUnicodeString.h"

namespace {

int Fail(const char* what, HRESULT hr) {
  std::fprintf(stderr, "versions_of: %s (0x%08X)\n", what, static_cast<unsigned>(hr));
  return 1;
}

// The module reads the server's address and the security context from the connection that
// the host registered for the repository "PLM1".
HRESULT RegisterConnection(char** server) {
  QOROmxOHMap parameters;
  // "http" or "https".
  (void)parameters.InsertItem(ENV_SERVERPROTOCOL, QORUnicodeString(server[0]));
  // A host name, an IPv4 address or a bracketed IPv6 address: "plm.example.com", "[::1]".
  (void)parameters.InsertItem(ENV_SERVERNAME, QORUnicodeString(server[1]));
  // The port in decimal digits: "443".
  (void)parameters.InsertItem(ENV_SERVERPORT, QORUnicodeString(server[2]));
  // The server application's path, without leading or trailing slash: "plm", or "".
  (void)parameters.InsertItem(ENV_URI, QORUnicodeString(server[3]));
  // Sent as is with every request.
  (void)parameters.InsertItem(SECURITY_CONTEXT, QORUnicodeString(server[4]));

  QOROmxSR<QORIPLMCompConnectionService> connections;
  const HRESULT hr = QORPLMComponentServices::GetConnectionService(connections.put());
  if (FAILED(hr)) return hr;
  return connections->RegisterConnection(QORPLMRepositoryName("PLM1"), 0, &parameters);
}

void PrintVersionsOf(QORIHvkModelVersionService& service, const char* id) {
  // The queries take PLM objects; a reference stands for the id.
  const QOROmxSR<QORBaseUnknown> reference = QORPLMObjectFactory::MakeReference(QORUnicodeString(id));
  QORBaseUnknown* const object = reference.get();
  QOROmxArray<QORPLMID> versions;
  bool isFirst = false;
  if (FAILED(service.GetAllVersions(object, versions)) || FAILED(service.IsFirstVersion(object, isFirst))) {
    std::printf("%s: not found\n", id);
    return;
  }
  std::printf("%s:%s", id, isFirst ? " (first version)" : "");
  // The platform's arrays count from 1.
  for (int i = 1; i <= versions.Size(); ++i)
    std::printf(" %s", versions[i].GetPhysicalId().ToString().ConvertToChar());
  std::printf("\n");
}

int Run(int argc, char** argv) {
  // The module is a plug-in: the platform's loader opens it and fills the dictionary of
  // component classes from it.
  std::string error;
  HRESULT hr = QORObjectModel::LoadModule(QORHVKWEB_MODULE, &error);
  if (FAILED(hr)) return Fail(("cannot load " + error).c_str(), hr);
  hr = RegisterConnection(argv + 1);
  if (FAILED(hr)) return Fail("cannot register the connection to PLM1", hr);

  QOROmxSR<QORIHvkModelVersionService> service;
  hr = QORCreateComponent("QOREHvkModelVersionService", service);
  if (FAILED(hr) || !service) return Fail("cannot create the version service", FAILED(hr) ? hr : E_FAIL);

  // One request for every id; the queries then answer from the service's table.
  QOROmxArray<QORUnicodeString> ids;
  for (int i = 6; i < argc; ++i) (void)ids.Append(QORUnicodeString(argv[i]));
  hr = service->PopulateModelVersionInfo(ids);
  if (FAILED(hr)) return Fail("the server gave no version graphs", hr);
  for (int i = 6; i < argc; ++i) PrintVersionsOf(*service, argv[i]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: versions_of PROTOCOL HOST PORT URI SECURITY_CONTEXT ID...\n");
    return 2;
  }
  const int status = Run(argc, argv);
  // The module keeps one web manager a thread; a thread that is done with it lets it go.
  QORHvkReleaseThreadWebManager();
  return status;
}

// Loads the installed module and creates both of its components, as a platform module would.
#include <cstdio>
#include <string>

#include "QORIHvkModelVersionService.h"
#include "QORIHvkWebManager.h"
#include "QORObjectModel.h"
#include "QOROmxSR.h"

int main() {
  std::string error;
  if (FAILED(QORObjectModel::LoadModule(QORHVKWEB_MODULE, &error))) {
    std::fprintf(stderr, "cannot load %s: %s\n", QORHVKWEB_MODULE, error.c_str());
    return 1;
  }
  QOROmxSR<QORIHvkWebManager> manager;
  QOROmxSR<QORIHvkModelVersionService> service;
  if (FAILED(QORCreateComponent("QOREHvkWebManager", manager)) || !manager) return 1;
  if (FAILED(QORCreateComponent("QOREHvkModelVersionService", service)) || !service) return 1;
  // The module's own code answers: its reserved operations are not implemented.
  if (manager->ReservedOperation1() != E_NOTIMPL) return 1;
  std::printf("created %s and %s\n", manager->GetTypeName(), service->GetTypeName());
  return 0;
}

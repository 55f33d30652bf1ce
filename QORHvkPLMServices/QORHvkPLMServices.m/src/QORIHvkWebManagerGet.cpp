// The web manager of each thread: made through the object model on first use and kept,
// so two threads never share a connection cache.
#include "QORIHvkWebManager.h"
#include "QORObjectModel.h"
#include "QOROmxSR.h"

namespace {
thread_local QOROmxSR<QORIHvkWebManager> t_webManager;
}

QORIHvkWebManager* QORIHvkWebManager::Get() {
  if (!t_webManager) {
    QOROmxSR<QORIHvkWebManager> created;
    if (FAILED(QORObjectModel::CreateComponentForInterface(IID_QORIHvkWebManager,
                                                           created.put_void())))
      return nullptr;
    t_webManager = std::move(created);
  }
  t_webManager->AddRef();
  return t_webManager.get();
}

void QORHvkReleaseThreadWebManager() { t_webManager.Reset(); }

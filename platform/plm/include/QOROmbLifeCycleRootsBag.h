// A bag of life-cycle roots: counted references the bag keeps alive until emptied.
#pragma once

#include <vector>

#include "QORBaseUnknown.h"
#include "QOROmxSR.h"
#include "QORPlatformExport.h"
#include "QORResult.h"

class QOR_PLATFORM_API QOROmbLifeCycleRootsBag {
 public:
  [[nodiscard]] HRESULT Add(QORBaseUnknown* root);
  [[nodiscard]] HRESULT RemoveAll();
  int Size() const { return static_cast<int>(m_roots.size()); }

 private:
  std::vector<QOROmxSR<QORBaseUnknown>> m_roots;
};

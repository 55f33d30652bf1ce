// A bag of life-cycle roots: counted references the bag keeps alive until emptied.
#pragma once

#include <vector>

#include "QORBaseUnknown.h"
#include "QOROmxSR.h"
#include "QORResult.h"

class QOROmbLifeCycleRootsBag {
 public:
  HRESULT Add(QORBaseUnknown* root);
  HRESULT RemoveAll();
  int Size() const { return static_cast<int>(m_roots.size()); }

 private:
  std::vector<QOROmxSR<QORBaseUnknown>> m_roots;
};

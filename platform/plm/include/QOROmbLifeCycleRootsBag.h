// A bag of life-cycle roots: counted references the bag keeps alive until emptied.
#pragma once

#include <vector>

#include "QORBaseUnknown.h"
#include "QOROmxSR.h"
#include "QORPlatformExport.h"
#include "QORResult.h"

/// Holds the roots of a life cycle, one reference each.
class QOR_PLATFORM_API QOROmbLifeCycleRootsBag {
 public:
  /// Adds `root`, with one reference of its own.
  [[nodiscard]] HRESULT Add(QORBaseUnknown* root);
  /// Releases every root.
  [[nodiscard]] HRESULT RemoveAll();
  /// The number of roots held.
  int Size() const { return static_cast<int>(m_roots.size()); }

 private:
  std::vector<QOROmxSR<QORBaseUnknown>> m_roots;
};

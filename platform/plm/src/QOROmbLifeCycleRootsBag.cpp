#include "QOROmbLifeCycleRootsBag.h"

#include <utility>

#include "QORNoThrow.h"

HRESULT QOROmbLifeCycleRootsBag::Add(QORBaseUnknown* root) {
  if (root == nullptr) return E_INVALIDARG;
  return QORNoThrow([&] {
    m_roots.emplace_back(root);
    return S_OK;
  });
}

HRESULT QOROmbLifeCycleRootsBag::RemoveAll() {
  // Emptied before the roots go, in case a root's destructor looks at the bag.
  std::vector<QOROmxSR<QORBaseUnknown>> roots = std::exchange(m_roots, {});
  return S_OK;
}

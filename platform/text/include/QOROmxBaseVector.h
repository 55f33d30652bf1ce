/// \class QOROmxBaseVector
/// QOROmxBaseVector: a vector of interface pointers, counted from 0 to Size() - 1.
///
/// The vector holds one reference to each item and releases it when the vector goes.
/// _GetItem lends an item: a caller that keeps it takes a reference of its own.
#pragma once

#include <vector>

#include "QORBaseUnknown.h"
#include "QORPlatformExport.h"
#include "QORResult.h"

class QOR_PLATFORM_API QOROmxBaseVector {
 public:
  QOROmxBaseVector() = default;
  /// Holds one more reference to each of `other`'s objects.
  QOROmxBaseVector(const QOROmxBaseVector& other);
  /// Releases what it held and holds `other`'s objects.
  QOROmxBaseVector& operator=(const QOROmxBaseVector& other);
  ~QOROmxBaseVector();

  /// Adds `item` (null allowed) and takes a reference to it.
  [[nodiscard]] HRESULT _Append(QORBaseUnknown* item);
  /// The number of objects.
  int Size() const { return static_cast<int>(m_items.size()); }
  /// Lends item i, or null when i is out of range.
  QORBaseUnknown* _GetItem(int i) const;
  /// Releases every object.
  void RemoveAll();

 private:
  std::vector<QORBaseUnknown*> m_items;
};

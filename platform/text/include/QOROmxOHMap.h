/// \class QOROmxOHMap
/// QOROmxOHMap: a hash map from QORUnicodeString to QORUnicodeString.
///
/// Insertion under a key already present replaces the value. Iteration yields the pairs
/// in insertion order; a value may be assigned during the walk.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "QOROmxBaseIterVar.h"
#include "QORPlatformExport.h"
#include "QORResult.h"
#include "QORUnicodeString.h"

/// One entry of a map.
struct QOROmxMapItem {
  /// The entry's key.
  QORUnicodeString key;
  /// The entry's value.
  QORUnicodeString value;
};

class QOR_PLATFORM_API QOROmxOHMap {
 public:
  QOROmxOHMap() = default;
  /// A copy of every entry.
  QOROmxOHMap(const QOROmxOHMap&) = default;
  /// Takes over `other`'s entries.
  QOROmxOHMap(QOROmxOHMap&&) noexcept = default;
  /// The copy is made whole first: a map that cannot be copied to stays as it was.
  QOROmxOHMap& operator=(const QOROmxOHMap& other) { return *this = QOROmxOHMap(other); }
  /// Takes over `other`'s entries.
  QOROmxOHMap& operator=(QOROmxOHMap&&) noexcept = default;

  /// Inserts or replaces; both options are reserved and passed as 0. E_OUTOFMEMORY, with the
  /// map as it was, when memory runs out.
  [[nodiscard]] HRESULT InsertItem(const QORUnicodeString& key, const QORUnicodeString& value, int option1 = 0,
                                   int option2 = 0);
  /// The value slot of `key`, made empty when the key is absent. Throws std::bad_alloc when
  /// memory runs out, leaving the map as it was.
  QORUnicodeString& HMapRequire(const QORUnicodeString& key);
  /// The value of `key`, or null.
  const QORUnicodeString* Find(const QORUnicodeString& key) const;
  /// Walks the entries.
  QOROmxBaseIterVar<QOROmxMapItem> MapBaseIterator();
  /// The number of entries.
  int Size() const { return static_cast<int>(m_items.size()); }
  /// Removes every entry.
  void RemoveAll();

 private:
  std::vector<QOROmxMapItem> m_items;
  std::unordered_map<QORUnicodeString, std::size_t> m_index;
};

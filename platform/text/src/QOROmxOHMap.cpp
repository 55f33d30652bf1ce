// QOROmxOHMap: items in insertion order, found through a hash index of their positions.
#include "QOROmxOHMap.h"

#include <algorithm>
#include <memory>

#include "QORNoThrow.h"

namespace {

class MapCursor final : public QOROmxBaseIterVar<QOROmxMapItem>::Cursor {
 public:
  explicit MapCursor(std::vector<QOROmxMapItem>& items) : m_items(items) {}
  QOROmxMapItem* Next() override {
    return m_next < m_items.size() ? &m_items[m_next++] : nullptr;
  }

 private:
  std::vector<QOROmxMapItem>& m_items;
  std::size_t m_next = 0;
};

}  // namespace

HRESULT QOROmxOHMap::InsertItem(const QORUnicodeString& key, const QORUnicodeString& value, int,
                                int) {
  return QORNoThrow([&] {
    // The copy first: the value held stays when it cannot be made.
    QORUnicodeString copy(value);
    HMapRequire(key) = std::move(copy);
    return S_OK;
  });
}

QORUnicodeString& QOROmxOHMap::HMapRequire(const QORUnicodeString& key) {
  if (const auto found = m_index.find(key); found != m_index.end()) return m_items[found->second].value;
  // Everything that may fail comes first, so a map that runs out of memory stays whole.
  QOROmxMapItem item{key, QORUnicodeString()};
  if (m_items.size() == m_items.capacity()) m_items.reserve(std::max<std::size_t>(4, 2 * m_items.size()));
  m_index.emplace(key, m_items.size());
  m_items.push_back(std::move(item));
  return m_items.back().value;
}

const QORUnicodeString* QOROmxOHMap::Find(const QORUnicodeString& key) const {
  const auto found = m_index.find(key);
  return found == m_index.end() ? nullptr : &m_items[found->second].value;
}

QOROmxBaseIterVar<QOROmxMapItem> QOROmxOHMap::MapBaseIterator() {
  return QOROmxBaseIterVar<QOROmxMapItem>(std::make_unique<MapCursor>(m_items));
}

void QOROmxOHMap::RemoveAll() {
  m_items.clear();
  m_index.clear();
}

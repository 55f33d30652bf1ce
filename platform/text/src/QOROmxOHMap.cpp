// QOROmxOHMap: items in insertion order, found through a hash index of their positions.
#include "QOROmxOHMap.h"

#include <memory>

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
  HMapRequire(key) = value;
  return S_OK;
}

QORUnicodeString& QOROmxOHMap::HMapRequire(const QORUnicodeString& key) {
  const auto [slot, inserted] = m_index.try_emplace(key, m_items.size());
  if (inserted) m_items.push_back({key, QORUnicodeString()});
  return m_items[slot->second].value;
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

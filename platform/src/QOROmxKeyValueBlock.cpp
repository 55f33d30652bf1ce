#include <algorithm>
#include <new>

#include "QOROmxFlatTable.h"

const QOROmxAny* QOROmxKeyValueBlock::Find(std::string_view key) const {
  // Rows have a handful of cells: a linear search beats any index.
  for (const Cell& cell : m_cells) {
    if (cell.key.View() == key) return &cell.value;
  }
  return nullptr;
}

HRESULT QOROmxKeyValueBlock::SetValue(const QOROmxKeyString& key, const QOROmxAny& value) {
  if (key.IsEmpty()) return E_INVALIDARG;
  try {
    for (Cell& cell : m_cells) {
      if (cell.key == key) {
        cell.value = value;
        return S_OK;
      }
    }
    m_cells.push_back(Cell{key, value});
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT QOROmxKeyValueBlock::GetValue(const QOROmxKeyString& key, QOROmxAny& value) const {
  const QOROmxAny* found = Find(key.View());
  if (!found) {
    value = QOROmxAny();
    return S_FALSE;
  }
  value = *found;
  return S_OK;
}

bool QOROmxKeyValueBlock::GetText(const QOROmxKeyString& key, std::string& out) const {
  const QOROmxAny* found = Find(key.View());
  if (!found) return false;
  found->AppendText(out);
  return true;
}

void QOROmxKeyValueBlock::AssignTexts(std::span<const QOROmxKeyString> keys,
                                      std::span<const std::optional<std::string_view>> texts) {
  const std::size_t count = std::min(keys.size(), texts.size());
  std::size_t used = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!texts[i]) continue;
    if (used == m_cells.size()) m_cells.emplace_back();
    Cell& cell = m_cells[used++];
    // The same table fills the same row again and again: keys usually match already.
    if (!(cell.key == keys[i])) cell.key = keys[i];
    cell.value.SetText(*texts[i]);
  }
  m_cells.resize(used);
}

/*
 * Keeps a row's values under text keys and finds them by a circular linear search that reads and
 * writes share. Even const lookups move m_lastFound, so reading keys in stored order hits at the
 * first probe.
 */
#include <algorithm>
#include <new>

#include "QOROmxFlatTable.h"
#include "QORSameText.h"

std::size_t QOROmxKeyValueBlock::IndexOf(std::string_view key) const {
  const std::size_t count = m_cells.size();
  // Rows have a handful of cells: a linear search beats any index; it starts after the cell
  // found last.
  std::size_t i = m_lastFound < count ? m_lastFound : 0;
  // With three cells and m_lastFound at 2, the probes go 0, 1, 2: the last hit is tried last.
  for (std::size_t step = 0; step < count; ++step) {
    if (++i == count) i = 0;
    if (!QORSameText(m_cells[i].key.View(), key)) continue;
    m_lastFound = i;
    return i;
  }
  return count;
}

const QOROmxAny* QOROmxKeyValueBlock::Find(std::string_view key) const {
  const std::size_t i = IndexOf(key);
  return i < m_cells.size() ? &m_cells[i].value : nullptr;
}

HRESULT QOROmxKeyValueBlock::SetValue(const QOROmxKeyString& key, const QOROmxAny& value) {
  if (key.IsEmpty()) return E_INVALIDARG;
  try {
    if (const std::size_t i = IndexOf(key.View()); i < m_cells.size()) {
      m_cells[i].value = value;
      return S_OK;
    }
    m_cells.push_back(Cell{key, value});
    m_lastFound = m_cells.size() - 1;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// A missing key resets value and gives S_FALSE, which still passes SUCCEEDED.
HRESULT QOROmxKeyValueBlock::GetValue(const QOROmxKeyString& key, QOROmxAny& value) const {
  const QOROmxAny* found = Find(key.View());
  if (!found) {
    value = QOROmxAny();
    return S_FALSE;
  }
  value = *found;
  return S_OK;
}

// Adds to what out already holds; a missing key leaves it untouched.
bool QOROmxKeyValueBlock::GetText(const QOROmxKeyString& key, std::string& out) const {
  const QOROmxAny* found = Find(key.View());
  if (!found) return false;
  found->AppendText(out);
  return true;
}

#include <algorithm>
#include <new>

#include "QOROmxKeyValueBlock.h"

#include "QOROmxAny.h"
#include "QOROmxKeyString.h"
#include "QORNoThrow.h"
#include "QORSameText.h"

std::size_t QOROmxKeyValueBlock::IndexOf(std::string_view key) const {
  const std::size_t count = m_cells.size();
  if (count == 0) return 0;
  // Rows have a handful of cells: a linear search beats any index. Rows are filled and read
  // in the same order again and again, or the same cell is read from row after row: the
  // cell after the one found last comes first, then that one, then the others.
  const std::size_t last = m_lastFound < count ? m_lastFound : 0;
  const std::size_t next = last + 1 == count ? 0 : last + 1;
  const auto found = [&](std::size_t i) {
    if (!QORSameText(m_cells[i].key.View(), key)) return false;
    m_lastFound = i;
    return true;
  };
  if (found(next)) return next;
  for (std::size_t step = 0, i = last; step < count; ++step, i = i + 1 == count ? 0 : i + 1) {
    if (i != next && found(i)) return i;
  }
  return count;
}

const QOROmxAny* QOROmxKeyValueBlock::Find(std::string_view key) const {
  const std::size_t i = IndexOf(key);
  return i < m_cells.size() ? &m_cells[i].value : nullptr;
}

HRESULT QOROmxKeyValueBlock::SetValue(const QOROmxKeyString& key, const QOROmxAny& value) {
  if (key.IsEmpty()) return E_INVALIDARG;
  return QORNoThrow([&] {
    if (const std::size_t i = IndexOf(key.View()); i < m_cells.size()) {
      m_cells[i].value = value;
      return S_OK;
    }
    m_cells.push_back(Cell{key, value});
    m_lastFound = m_cells.size() - 1;
    return S_OK;
  });
}

HRESULT QOROmxKeyValueBlock::GetValue(const QOROmxKeyString& key, QOROmxAny& value) const {
  const QOROmxAny* found = Find(key.View());
  if (!found) {
    value = QOROmxAny();
    return S_FALSE;
  }
  // A borrowed text is copied into the value read.
  return QORNoThrow([&] {
    value = *found;
    return S_OK;
  });
}

bool QOROmxKeyValueBlock::GetText(const QOROmxKeyString& key, std::string& out) const {
  const QOROmxAny* found = Find(key.View());
  if (!found) return false;
  found->AppendText(out);
  return true;
}

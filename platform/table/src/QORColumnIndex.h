// QORColumnIndex: the rows of one table column grouped by value, in insertion order.
//
// For each distinct value a hash map keeps its last row; for each row an array keeps the
// next row with the same value, where the last row links back to the first. So appending
// takes constant time, a walk starts at the first row, and nothing is allocated per row.
// Values are read back from the rows through `textOf(row)`, never copied.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "QORTextRowMap.h"

namespace qor::internal {

class QORColumnIndex {
 public:
  static constexpr uint32_t kNone = QORTextRowMap::kNone;

  // Makes room for `rows` rows in all and one more value, so that the next Append cannot
  // fail. Throws std::bad_alloc.
  void Reserve(uint32_t rows) {
    m_groups.Reserve();
    if (m_next.capacity() < rows) m_next.reserve(std::max<std::size_t>(rows, m_next.capacity() * 2));
  }

  // The last row holding `text`, or kNone.
  template <class TextOf>
  uint32_t Last(uint32_t hash, std::string_view text, const TextOf& textOf) const {
    return m_groups.Find(hash, text, textOf);
  }

  // The row after `row` with the same value; after the last row, the first.
  uint32_t Next(uint32_t row) const { return m_next[row]; }

  // Adds the table's next row, `row`, holding `text`. After Reserve.
  template <class TextOf>
  void Append(uint32_t row, uint32_t hash, std::string_view text, const TextOf& textOf) noexcept {
    const uint32_t previous = m_groups.Put(hash, text, row, textOf);
    if (previous == kNone) {
      m_next.push_back(row);
      return;
    }
    m_next.push_back(m_next[previous]);
    m_next[previous] = row;
  }

  // Adds the table's next row, which has no cell in this column. After Reserve.
  void AppendNone() noexcept { m_next.push_back(kNone); }

  std::size_t MemoryUsage() const {
    return m_groups.MemoryUsage() + m_next.capacity() * sizeof(uint32_t);
  }

 private:
  QORTextRowMap m_groups;
  std::vector<uint32_t> m_next;
};

}  // namespace qor::internal

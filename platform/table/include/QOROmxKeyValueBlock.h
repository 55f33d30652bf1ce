/// \class QOROmxKeyValueBlock
/// QOROmxKeyValueBlock: one row, a small set of (key, value) cells. A value type.
///
/// A row may own its texts or borrow them from a table, which it then keeps alive.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "QOROmxAny.h"
#include "QOROmxKeyString.h"
#include "QORPlatformExport.h"
#include "QORResult.h"
#include "QORSameText.h"
#include "QORSmallVector.h"

class QOR_PLATFORM_API QOROmxKeyValueBlock {
 public:
  /// Sets the cell `key`, replacing what it held. E_INVALIDARG for an empty key.
  [[nodiscard]] HRESULT SetValue(const QOROmxKeyString& key, const QOROmxAny& value);
  /// Reads the cell `key`; a cell never set reads as an unset value and answers S_FALSE.
  [[nodiscard]] HRESULT GetValue(const QOROmxKeyString& key, QOROmxAny& value) const;
  /// Appends the text of the cell `key` to `out`; false when it was never set.
  bool GetText(const QOROmxKeyString& key, std::string& out) const;
  /// Removes every cell.
  void Clear() {
    m_cells.clear();
    m_keeper.reset();
  }
  /// The number of cells.
  int CellCount() const { return static_cast<int>(m_cells.size()); }
  /// The value of the cell `key`, or null when it was never set. Valid until the row changes.
  const QOROmxAny* Find(std::string_view key) const;
  /// Makes the row hold exactly the cells keys[i] = *texts[i] for which texts[i] is set, as
  /// string values, reusing the row's storage. For tables that fill rows in hot loops. With
  /// `borrow` the cells view the texts instead of copying them (QOROmxAny::BorrowText).
  void AssignTexts(std::span<const QOROmxKeyString> keys,
                   std::span<const std::optional<std::string_view>> texts, bool borrow = false) {
    AssignTextsOf(keys.first(std::min(keys.size(), texts.size())),
                  [texts](std::size_t i) { return texts[i]; }, borrow);
  }
  /// The same with the text of keys[i] given by `textOf(i)`: a table fills a row from its own
  /// storage in one pass, and the whole fill inlines into it. Borrowed texts stay valid while
  /// `keeper`, which the row holds from then on, keeps their storage; with none the caller
  /// sees to it.
  template <class TextOf>
  void AssignTextsOf(std::span<const QOROmxKeyString> keys, const TextOf& textOf, bool borrow,
                     const std::shared_ptr<const void>& keeper = {}) {
    if (!borrow) {
      m_keeper.reset();
    } else if (m_keeper != keeper) {
      // Refilled from the same storage, the row keeps the reference it has.
      m_keeper = keeper;
    }
    std::size_t used = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::optional<std::string_view> text = textOf(i);
      if (!text) continue;
      if (used == m_cells.size()) m_cells.resize(used + 1);
      Cell& cell = m_cells[used++];
      // The same table fills the same row again and again: keys usually match already.
      if (!QORSameText(cell.key.View(), keys[i].View())) cell.key = keys[i];
      if (borrow) {
        cell.value.BorrowText(*text);
      } else {
        cell.value.SetText(*text);
      }
    }
    m_cells.resize(used);
  }

 private:
  struct Cell {
    QOROmxKeyString key;
    QOROmxAny value;
  };
  // The cell a lookup for `key` lands on, or m_cells.size().
  std::size_t IndexOf(std::string_view key) const;

  // Rows have a handful of cells: they live in the row, which then needs no heap.
  QORSmallVector<Cell, 4> m_cells;
  // What keeps the texts alive that the cells borrow, when the row was filled that way.
  std::shared_ptr<const void> m_keeper;
  // Where the last lookup landed: rows are filled and read in the same order again and
  // again, so the next lookup is for the next cell as a rule.
  mutable std::size_t m_lastFound = 0;
};

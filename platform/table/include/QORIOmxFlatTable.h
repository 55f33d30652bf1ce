/// \class QORIOmxFlatTable
/// QORIOmxFlatTable: rows that follow a description, in insertion order, keyed on one column.
///
/// A table holds a hash index on its key column and on every other column that
/// FindRowsByValue has been asked about, so no lookup scans the table; each row's text is
/// stored once, in the table's own storage, and indexes refer to rows. A table is used by
/// one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "QORBaseUnknown.h"
#include "QOROmxAny.h"
#include "QOROmxBaseIterVar.h"
#include "QOROmxKeyString.h"
#include "QOROmxKeyValueBlock.h"
#include "QOROmxSR.h"
#include "QOROmxStructDescription.h"
#include "QORPlatformExport.h"
#include "QORResult.h"
#include "QORTextHash.h"

class QOR_PLATFORM_API QORIOmxFlatTable : public QORBaseUnknown {
 public:
  /// Yields the rows of a walk, one row at a time.
  using RowIterator = QOROmxBaseIterVar<QOROmxKeyValueBlock>;
  /// Yields one cell's text per row, where it lies in the table.
  using CellIterator = QOROmxBaseIterVar<const std::string_view>;

  /// A new empty table of rows that follow `description`, keyed on `keyColumn`. Empty when
  /// the description is null, the key is not one of its columns, or allocation fails.
  static QOROmxSR<QORIOmxFlatTable> Create(const QOROmxStructDescription* description,
                                          const QOROmxKeyString& keyColumn, int flags);

  /// The number of rows.
  virtual int64_t GetSize() const = 0;
  /// Fills `row` with the row whose key equals `key`; E_NOTFOUND when there is none. The
  /// row views the table's texts and keeps them alive, also when the rows are removed: it
  /// holds them until it is cleared, refilled or goes. A value copied out of it owns its text.
  [[nodiscard]] virtual HRESULT GetRowByKey(const QOROmxAny& key, QOROmxKeyValueBlock& row) const = 0;
  /// Sets `text` to the cell `column` of the row whose key equals `key`, without filling a row;
  /// E_NOTFOUND when there is no such row. S_FALSE, with `text` empty, when the row has no such
  /// cell or the table no such column. The text views the table's storage: it stays valid
  /// until the rows are removed.
  [[nodiscard]] virtual HRESULT GetCellByKey(const QOROmxAny& key, const QOROmxKeyString& column,
                                             std::string_view& text) const = 0;
  /// The same for the key's text as it lies where the caller holds it; nothing is made.
  [[nodiscard]] virtual HRESULT GetCellByKeyText(std::string_view key, const QOROmxKeyString& column,
                                                 std::string_view& text) const = 0;
  /// The hash of `key` that HasKey takes; inline, since callers make one per key they test.
  static uint32_t KeyHash(std::string_view key) { return QORHashText(key); }
  /// Whether a row's key is `key`, whose KeyHash is `keyHash`: a caller that keeps a set of
  /// the same texts of its own hashes each key once for both.
  [[nodiscard]] virtual bool HasKey(std::string_view key, uint32_t keyHash) const = 0;
  /// The rows whose `column` equals `value`, in insertion order. An unknown column gives
  /// an empty walk. The rows it yields view the table's texts: a value copied out of them owns
  /// its text, but a value read in place is valid only until the next row or a change.
  virtual RowIterator FindRowsByValue(const QOROmxKeyString& column, const QOROmxAny& value) = 0;
  /// The same walk yielding only the text of each row's cell `cellColumn` (empty where a row
  /// has none), without filling rows. A text stays valid until the rows are removed; an
  /// unknown `column` or `cellColumn` gives an empty walk.
  virtual CellIterator FindCellsByValue(const QOROmxKeyString& column, const QOROmxAny& value,
                                        const QOROmxKeyString& cellColumn) = 0;
  /// Copies `row` in. E_INVALIDARG when it lacks the key cell or holds a column the
  /// description does not know; E_FAIL when its key is already present, and for nothing else.
  [[nodiscard]] virtual HRESULT AddRow(const QOROmxKeyValueBlock& row) = 0;
  /// Removes every row.
  [[nodiscard]] virtual HRESULT RemoveAllRows() = 0;
  /// Bytes the table holds for its rows and indexes.
  virtual std::size_t MemoryUsage() const = 0;
  /// Adds the row whose cell of column i, in the order of the description's attributes, is
  /// texts[i] (no cell where it is empty): what AddRow does with a row of those texts, for a
  /// caller that has them at hand and so fills no row to be read. E_INVALIDARG when the count
  /// of texts is not the count of columns or the key has none; E_FAIL when the key is present,
  /// and for nothing else: adding a row also answers whether its key was stored.
  [[nodiscard]] virtual HRESULT AddRowOfTexts(
      std::span<const std::optional<std::string_view>> texts) = 0;
  /// FindRowsByValue and FindCellsByValue that say whether the walk could be made: with
  /// E_OUTOFMEMORY, and an empty walk, when it could not, so that a caller tells "no such
  /// rows" from "the rows could not be walked". S_OK for every walk made, an empty one too.
  [[nodiscard]] virtual HRESULT FindRowsByValue(const QOROmxKeyString& column, const QOROmxAny& value,
                                                RowIterator& rows) = 0;
  /// The cell walk of FindCellsByValue, saying as the overload above whether it could be made.
  [[nodiscard]] virtual HRESULT FindCellsByValue(const QOROmxKeyString& column, const QOROmxAny& value,
                                                 const QOROmxKeyString& cellColumn, CellIterator& cells) = 0;
};

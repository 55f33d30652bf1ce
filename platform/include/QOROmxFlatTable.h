// Rows, row descriptions and the flat table.
//
// QOROmxKeyValueBlock is one row: a small set of (key, value) cells, a value type.
// QORIOmxFlatTable keeps rows that follow a description, in insertion order, keyed on
// one column. It holds a hash index on its key column and on every other column that
// FindRowsByValue has been asked about, so no lookup scans the table; each row's text is
// stored once, in the table's own storage, and indexes refer to rows. A table is used by
// one thread at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "QORBaseUnknown.h"
#include "QOROmxAny.h"
#include "QOROmxBaseIterVar.h"
#include "QOROmxSR.h"
#include "QORResult.h"
#include "QORSameText.h"
#include "QORSmallVector.h"

class QOROmxKeyValueBlock {
 public:
  // Sets the cell `key`, replacing what it held. E_INVALIDARG for an empty key.
  HRESULT SetValue(const QOROmxKeyString& key, const QOROmxAny& value);
  // Reads the cell `key`; a cell never set reads as an unset value and answers S_FALSE.
  HRESULT GetValue(const QOROmxKeyString& key, QOROmxAny& value) const;
  // Appends the text of the cell `key` to `out`; false when it was never set.
  bool GetText(const QOROmxKeyString& key, std::string& out) const;
  void Clear() {
    m_cells.clear();
    m_keeper.reset();
  }
  int CellCount() const { return static_cast<int>(m_cells.size()); }
  // The value of the cell `key`, or null when it was never set. Valid until the row changes.
  const QOROmxAny* Find(std::string_view key) const;
  // Makes the row hold exactly the cells keys[i] = *texts[i] for which texts[i] is set, as
  // string values, reusing the row's storage. For tables that fill rows in hot loops. With
  // `borrow` the cells view the texts instead of copying them (QOROmxAny::BorrowText).
  void AssignTexts(std::span<const QOROmxKeyString> keys,
                   std::span<const std::optional<std::string_view>> texts, bool borrow = false) {
    AssignTextsOf(keys.first(std::min(keys.size(), texts.size())),
                  [texts](std::size_t i) { return texts[i]; }, borrow);
  }
  // The same with the text of keys[i] given by `textOf(i)`: a table fills a row from its own
  // storage in one pass, and the whole fill inlines into it. Borrowed texts stay valid while
  // `keeper`, which the row holds from then on, keeps their storage; with none the caller
  // sees to it.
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

enum QOROmxCollectionType { QOROmxCollectionType_None = 0 };
enum QOROmxKind { QOROmxKind_String = 4 };

// A finished row description: its columns, in order. Immutable and counted.
class QOROmxStructDescription : public QORBaseUnknown {
 public:
  struct Attribute {
    QOROmxKeyString key;
    int collectionType;
    int kind;
  };
  explicit QOROmxStructDescription(std::vector<Attribute> attributes)
      : m_attributes(std::move(attributes)) {}
  const std::vector<Attribute>& Attributes() const { return m_attributes; }
  // Position of column `key`, or -1.
  int IndexOf(const QOROmxKeyString& key) const;

 private:
  std::vector<Attribute> m_attributes;
};

class QOROmxStructDescriptionAttributeBuilder {
 public:
  QOROmxStructDescriptionAttributeBuilder(const QOROmxKeyString& key, int collectionType, int kind)
      : m_attribute{key, collectionType, kind} {}
  const QOROmxStructDescription::Attribute& Attribute() const { return m_attribute; }

 private:
  QOROmxStructDescription::Attribute m_attribute;
};

class QOROmxStructDescriptionBuilder {
 public:
  QOROmxStructDescriptionBuilder(const QOROmxKeyString& name, const QOROmxKeyString& nameSpace,
                                 const QOROmxStructDescription* parent = nullptr);
  // E_INVALIDARG for an empty or repeated key.
  HRESULT AddAttribute(const QOROmxStructDescriptionAttributeBuilder& attribute);
  // The description with the parent's columns first; empty when allocation fails.
  QOROmxSR<QOROmxStructDescription> BuildDescription() const;

 private:
  QOROmxKeyString m_name;
  QOROmxKeyString m_nameSpace;
  std::vector<QOROmxStructDescription::Attribute> m_attributes;
};

class QORIOmxFlatTable : public QORBaseUnknown {
 public:
  using RowIterator = QOROmxBaseIterVar<QOROmxKeyValueBlock>;

  // A new empty table of rows that follow `description`, keyed on `keyColumn`. Empty when
  // the description is null, the key is not one of its columns, or allocation fails.
  static QOROmxSR<QORIOmxFlatTable> Create(const QOROmxStructDescription* description,
                                          const QOROmxKeyString& keyColumn, int flags);

  virtual int64_t GetSize() const = 0;
  // Fills `row` with the row whose key equals `key`; E_NOTFOUND when there is none. The
  // row views the table's texts and keeps them alive, also when the rows are removed: it
  // holds them until it is cleared, refilled or goes. A value copied out of it owns its text.
  virtual HRESULT GetRowByKey(const QOROmxAny& key, QOROmxKeyValueBlock& row) const = 0;
  // The rows whose `column` equals `value`, in insertion order. An unknown column gives
  // an empty walk. The rows it yields view the table's texts: a value copied out of them owns
  // its text, but a value read in place is valid only until the next row or a change.
  virtual RowIterator FindRowsByValue(const QOROmxKeyString& column, const QOROmxAny& value) = 0;
  // Copies `row` in. E_INVALIDARG when it lacks the key cell or holds a column the
  // description does not know; E_FAIL when its key is already present.
  virtual HRESULT AddRow(const QOROmxKeyValueBlock& row) = 0;
  virtual HRESULT RemoveAllRows() = 0;
  // Bytes the table holds for its rows and indexes.
  virtual std::size_t MemoryUsage() const = 0;
};

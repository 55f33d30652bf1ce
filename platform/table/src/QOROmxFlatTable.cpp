#include "QORCharArena.h"
#include "QORColumnIndex.h"
#include "QORIOmxFlatTable.h"
#include "QORNoThrow.h"
#include "QOROmxAny.h"
#include "QOROmxKeyString.h"
#include "QOROmxKeyValueBlock.h"
#include "QOROmxSR.h"
#include "QOROmxStructDescription.h"
#include "QORSameText.h"
#include "QORTextHash.h"
#include "QORTextRowMap.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using qor::internal::QORCharArena;
using qor::internal::QORColumnIndex;
using qor::internal::QORTextRowMap;

constexpr uint32_t kNone = QORTextRowMap::kNone;
const std::shared_ptr<const void> kNoKeeper;
// Row numbers stay below kNone.
constexpr uint32_t kMaxRows = kNone - 1;
// Texts from this length on are looked up among the keys before they are stored.
constexpr std::size_t kWorthProbingKeys = 16;

// One cell of a row: where its text lies in the arena. Cells of equal text may share it.
struct QORCell {
  static constexpr uint32_t kAbsent = UINT32_MAX;
  uint32_t offset = 0;
  uint32_t length = kAbsent;
  bool IsAbsent() const { return length == kAbsent; }
};

// Rows are fixed-size records of cells, one after another, over one shared text arena; an
// unset or missing cell is absent. The key column always has its index; any other column
// gets one when FindRowsByValue first asks about it.
template <class Item>
class QORWalk;
using QORRowWalk = QORWalk<QOROmxKeyValueBlock>;
using QORCellWalk = QORWalk<const std::string_view>;

class QOREOmxFlatTable final : public QORIOmxFlatTable {
 public:
  QOREOmxFlatTable(std::vector<QOROmxKeyString> columns, std::size_t keyColumn)
      : m_columns(std::move(columns)),
        m_key(keyColumn),
        m_indexes(m_columns.size()),
        m_scratch(m_columns.size()),
        m_texts(m_columns.size()),
        m_hashes(m_columns.size()),
        m_hashed(m_columns.size()),
        m_newCells(m_columns.size()) {}
  ~QOREOmxFlatTable() override;

  int64_t GetSize() const override { return m_rowCount; }
  HRESULT GetRowByKey(const QOROmxAny& key, QOROmxKeyValueBlock& row) const override;
  HRESULT GetCellByKey(const QOROmxAny& key, const QOROmxKeyString& column,
                       std::string_view& text) const override;
  HRESULT GetCellByKeyText(std::string_view key, const QOROmxKeyString& column,
                           std::string_view& text) const override;
  bool HasKey(std::string_view key, uint32_t keyHash) const override;
  RowIterator FindRowsByValue(const QOROmxKeyString& column, const QOROmxAny& value) override;
  CellIterator FindCellsByValue(const QOROmxKeyString& column, const QOROmxAny& value,
                                const QOROmxKeyString& cellColumn) override;
  HRESULT FindRowsByValue(const QOROmxKeyString& column, const QOROmxAny& value,
                          RowIterator& rows) override;
  HRESULT FindCellsByValue(const QOROmxKeyString& column, const QOROmxAny& value,
                           const QOROmxKeyString& cellColumn, CellIterator& cells) override;
  HRESULT AddRow(const QOROmxKeyValueBlock& row) override;
  HRESULT AddRowOfTexts(std::span<const std::optional<std::string_view>> texts) override;
  HRESULT RemoveAllRows() override;
  std::size_t MemoryUsage() const override;

  // What a walk over the rows of one value needs.
  uint64_t Generation() const { return m_generation; }
  uint32_t NextRow(std::size_t column, uint32_t row) const { return m_indexes[column]->Next(row); }
  // Makes `out` the walk's item for `row`: the row's cells, which view the table's texts
  // (the walk ends when they go), or the text of its cell `cellColumn`.
  void ReadRow(uint32_t row, QOROmxKeyValueBlock& out, std::size_t /*cellColumn*/) const {
    FillRow(row, out, false);
  }
  void ReadRow(uint32_t row, std::string_view& out, std::size_t cellColumn) const {
    out = TextAt(row, cellColumn);
  }
  // A walk over, kept for the next one of its kind when there is none yet: queries walk again
  // and again.
  template <class Item>
  std::unique_ptr<QORWalk<Item>>& SpareWalk() {
    if constexpr (std::is_same_v<Item, QOROmxKeyValueBlock>) {
      return m_spareRowWalk;
    } else {
      return m_spareCellWalk;
    }
  }

 private:
  const QORCell& CellAt(uint32_t row, std::size_t column) const {
    return m_cells[std::size_t{row} * m_columns.size() + column];
  }
  std::string_view TextAt(uint32_t row, std::size_t column) const {
    const QORCell& cell = CellAt(row, column);
    return cell.IsAbsent() ? std::string_view() : m_arena.View(cell.offset, cell.length);
  }
  auto ColumnText(std::size_t column) const {
    return [this, column](uint32_t row) { return TextAt(row, column); };
  }
  // Fills `out` with the cells of `row`, which view the table's texts: `keep` makes the row
  // hold them alive; without, the caller sees that they stay.
  void FillRow(uint32_t row, QOROmxKeyValueBlock& out, bool keep) const;

  int ColumnOf(const QOROmxKeyString& column) const;
  uint32_t RowOfKey(std::string_view key) const;
  // The row whose key is the text of `key`, or kNone. Throws std::bad_alloc.
  uint32_t RowOfKeyValue(const QOROmxAny& key) const;
  // Sets `text` to the cell `column` of `row`, as GetCellByKey answers for it.
  HRESULT CellOfRow(uint32_t row, const QOROmxKeyString& column, std::string_view& text) const;
  const QORColumnIndex& IndexOf(std::size_t column);
  // Makes `walk` the walk over the rows whose `column` equals `value`, yielding each row's
  // cell `cellColumn` or the whole row; empty for an unknown column or an unset value.
  // E_OUTOFMEMORY, with an empty walk, when it cannot be made.
  template <class Item>
  [[nodiscard]] HRESULT Walk(const QOROmxKeyString& column, const QOROmxAny& value, std::size_t cellColumn,
                             QOROmxBaseIterVar<Item>& walk);
  [[nodiscard]] HRESULT ReadCells(const QOROmxKeyValueBlock& row);
  // Forgets the texts of the row written before.
  void StartRow();
  // Takes `text` as the cell of `column` of the row being written; false when it is too long.
  [[nodiscard]] bool TakeText(std::size_t column, std::string_view text);
  // Adds the row whose texts ReadCells or AddRowOfTexts took.
  [[nodiscard]] HRESULT InsertTexts();
  void ReserveRow();
  // The hash of the text being written in `column`, made when first needed.
  uint32_t HashOf(std::size_t column);
  bool FindStoredText(std::size_t column, QORCell& cell);
  [[nodiscard]] bool StoreCells();
  // Puts the row in; `keySlot` is where its key goes in the key index.
  void CommitRow(std::size_t keySlot) noexcept;

  std::vector<QOROmxKeyString> m_columns;
  std::size_t m_key;
  QORCharArena m_arena;
  std::vector<QORCell> m_cells;
  uint32_t m_rowCount = 0;
  QORTextRowMap m_keyIndex;
  // The value indexes built so far; never one for the key column.
  std::vector<std::optional<QORColumnIndex>> m_indexes;
  // Tells walks that the rows they walk were removed.
  uint64_t m_generation = 0;
  // The row being read or written, kept from row to row so that neither allocates; the
  // table is used by one thread at a time.
  std::vector<std::string> m_scratch;
  std::vector<std::optional<std::string_view>> m_texts;
  std::vector<uint32_t> m_hashes;
  std::vector<char> m_hashed;
  std::vector<QORCell> m_newCells;
  std::unique_ptr<QORRowWalk> m_spareRowWalk;
  std::unique_ptr<QORCellWalk> m_spareCellWalk;
};

// Walks the rows of one value from the first to the last row known when the walk began,
// yielding each row (Item QOROmxKeyValueBlock) or the text of one of its cells (Item
// const std::string_view). It keeps the table alive and ends early when the table's rows
// are removed.
template <class Item>
class QORWalk final : public QOROmxBaseIterVar<Item>::Cursor {
 public:
  QORWalk(QOROmxSR<QOREOmxFlatTable> table, std::size_t column, uint32_t first, uint32_t last,
          std::size_t cellColumn) {
    Start(std::move(table), column, first, last, cellColumn);
  }

  void Start(QOROmxSR<QOREOmxFlatTable> table, std::size_t column, uint32_t first, uint32_t last,
             std::size_t cellColumn) {
    m_table = std::move(table);
    m_generation = m_table->Generation();
    m_column = column;
    m_cellColumn = cellColumn;
    m_row = first;
    m_last = last;
    m_done = false;
  }

  // The walk goes back to its table, keeping its item's storage. It lets go of the table last:
  // that may be the table's last reference, which then deletes this walk too.
  void Dispose() noexcept override {
    QOROmxSR<QOREOmxFlatTable> table = std::move(m_table);
    if (!table || table->template SpareWalk<Item>()) {
      delete this;
      return;
    }
    table->template SpareWalk<Item>().reset(this);
  }

  Item* Next() override {
    if (m_done || m_table->Generation() != m_generation) return nullptr;
    // Texts never move and the walk ends when the rows are removed, so the item the walk
    // hands out views them. An item that cannot be made ends the walk.
    const bool read = QORNoThrow(false, false, [this] {
      m_table->ReadRow(m_row, m_item, m_cellColumn);
      return true;
    });
    if (!read) {
      m_done = true;
      return nullptr;
    }
    if (m_row == m_last) {
      m_done = true;
    } else {
      m_row = m_table->NextRow(m_column, m_row);
    }
    return &m_item;
  }

 private:
  QOROmxSR<QOREOmxFlatTable> m_table;
  uint64_t m_generation = 0;
  std::size_t m_column = 0;
  std::size_t m_cellColumn = 0;
  uint32_t m_row = 0;
  uint32_t m_last = 0;
  bool m_done = false;
  std::remove_const_t<Item> m_item;
};

QOREOmxFlatTable::~QOREOmxFlatTable() = default;

void QOREOmxFlatTable::FillRow(uint32_t row, QOROmxKeyValueBlock& out, bool keep) const {
  const auto textOf = [this, row](std::size_t column) -> std::optional<std::string_view> {
    const QORCell& cell = CellAt(row, column);
    if (cell.IsAbsent()) return std::nullopt;
    return m_arena.View(cell.offset, cell.length);
  };
  out.AssignTextsOf(m_columns, textOf, true, keep ? m_arena.Keeper() : kNoKeeper);
}

int QOREOmxFlatTable::ColumnOf(const QOROmxKeyString& column) const {
  for (std::size_t c = 0; c < m_columns.size(); ++c) {
    if (QORSameText(m_columns[c].View(), column.View())) return static_cast<int>(c);
  }
  return -1;
}

uint32_t QOREOmxFlatTable::RowOfKey(std::string_view key) const {
  return m_keyIndex.Find(QORHashText(key), key, ColumnText(m_key));
}

bool QOREOmxFlatTable::HasKey(std::string_view key, uint32_t keyHash) const {
  return m_keyIndex.Find(keyHash, key, ColumnText(m_key)) != kNone;
}

const QORColumnIndex& QOREOmxFlatTable::IndexOf(std::size_t column) {
  if (m_indexes[column]) return *m_indexes[column];
  QORColumnIndex index;
  for (uint32_t row = 0; row < m_rowCount; ++row) {
    index.Reserve(row + 1);
    if (CellAt(row, column).IsAbsent()) {
      index.AppendNone();
      continue;
    }
    const std::string_view text = TextAt(row, column);
    index.Append(row, QORHashText(text), text, ColumnText(column));
  }
  return m_indexes[column].emplace(std::move(index));
}

uint32_t QOREOmxFlatTable::RowOfKeyValue(const QOROmxAny& key) const {
  // An unset value is never stored, so no key equals it.
  if (key.IsUnset()) return kNone;
  std::string scratch;
  return RowOfKey(key.TextView(scratch));
}

HRESULT QOREOmxFlatTable::GetRowByKey(const QOROmxAny& key, QOROmxKeyValueBlock& row) const {
  return QORNoThrow([&] {
    const uint32_t found = RowOfKeyValue(key);
    if (found == kNone) return E_NOTFOUND;
    FillRow(found, row, true);
    return S_OK;
  });
}

HRESULT QOREOmxFlatTable::GetCellByKey(const QOROmxAny& key, const QOROmxKeyString& column,
                                       std::string_view& text) const {
  text = {};
  return QORNoThrow([&] { return CellOfRow(RowOfKeyValue(key), column, text); });
}

HRESULT QOREOmxFlatTable::GetCellByKeyText(std::string_view key, const QOROmxKeyString& column,
                                           std::string_view& text) const {
  text = {};
  return CellOfRow(RowOfKey(key), column, text);
}

HRESULT QOREOmxFlatTable::CellOfRow(uint32_t row, const QOROmxKeyString& column,
                                    std::string_view& text) const {
  if (row == kNone) return E_NOTFOUND;
  const int c = ColumnOf(column);
  if (c < 0 || CellAt(row, static_cast<std::size_t>(c)).IsAbsent()) return S_FALSE;
  text = TextAt(row, static_cast<std::size_t>(c));
  return S_OK;
}

template <class Item>
HRESULT QOREOmxFlatTable::Walk(const QOROmxKeyString& column, const QOROmxAny& value, std::size_t cellColumn,
                               QOROmxBaseIterVar<Item>& walk) {
  walk = {};
  const int c = ColumnOf(column);
  if (c < 0 || value.IsUnset()) return S_OK;
  const auto walked = static_cast<std::size_t>(c);
  return QORNoThrow([&] {
    std::string scratch;
    const std::string_view text = value.TextView(scratch);
    uint32_t first = kNone;
    uint32_t last = kNone;
    if (walked == m_key) {
      first = last = RowOfKey(text);
    } else {
      const QORColumnIndex& index = IndexOf(walked);
      last = index.Last(QORHashText(text), text, ColumnText(walked));
      if (last != kNone) first = index.Next(last);
    }
    if (last == kNone) return S_OK;
    std::unique_ptr<QORWalk<Item>> cursor = std::move(SpareWalk<Item>());
    if (cursor) {
      cursor->Start(QOROmxSR<QOREOmxFlatTable>(this), walked, first, last, cellColumn);
    } else {
      cursor = std::make_unique<QORWalk<Item>>(QOROmxSR<QOREOmxFlatTable>(this), walked, first, last,
                                               cellColumn);
    }
    walk = QOROmxBaseIterVar<Item>(std::move(cursor));
    return S_OK;
  });
}

QORIOmxFlatTable::RowIterator QOREOmxFlatTable::FindRowsByValue(const QOROmxKeyString& column,
                                                                const QOROmxAny& value) {
  RowIterator rows;
  // A walk that cannot be made is an empty one here; the overload below tells it apart.
  (void)FindRowsByValue(column, value, rows);
  return rows;
}

QORIOmxFlatTable::CellIterator QOREOmxFlatTable::FindCellsByValue(const QOROmxKeyString& column,
                                                                  const QOROmxAny& value,
                                                                  const QOROmxKeyString& cellColumn) {
  CellIterator cells;
  (void)FindCellsByValue(column, value, cellColumn, cells);
  return cells;
}

HRESULT QOREOmxFlatTable::FindRowsByValue(const QOROmxKeyString& column, const QOROmxAny& value,
                                          RowIterator& rows) {
  return Walk<QOROmxKeyValueBlock>(column, value, 0, rows);
}

HRESULT QOREOmxFlatTable::FindCellsByValue(const QOROmxKeyString& column, const QOROmxAny& value,
                                           const QOROmxKeyString& cellColumn, CellIterator& cells) {
  cells = {};
  const int c = ColumnOf(cellColumn);
  if (c < 0) return S_OK;
  return Walk<const std::string_view>(column, value, static_cast<std::size_t>(c), cells);
}

HRESULT QOREOmxFlatTable::AddRow(const QOROmxKeyValueBlock& row) {
  // Only storage can run out here; E_FAIL stays the answer for a present key.
  return QORNoThrow(E_OUTOFMEMORY, E_OUTOFMEMORY, [&] {
    QOR_RETURN_IF_FAILED(ReadCells(row));
    return InsertTexts();
  });
}

HRESULT QOREOmxFlatTable::AddRowOfTexts(std::span<const std::optional<std::string_view>> texts) {
  if (texts.size() != m_columns.size()) return E_INVALIDARG;
  StartRow();
  for (std::size_t c = 0; c < m_columns.size(); ++c) {
    if (texts[c] && !TakeText(c, *texts[c])) return E_INVALIDARG;
  }
  return QORNoThrow(E_OUTOFMEMORY, E_OUTOFMEMORY, [&] { return InsertTexts(); });
}

void QOREOmxFlatTable::StartRow() {
  for (std::size_t c = 0; c < m_columns.size(); ++c) {
    m_texts[c].reset();
    m_hashed[c] = false;
  }
}

bool QOREOmxFlatTable::TakeText(std::size_t column, std::string_view text) {
  if (text.size() >= QORCell::kAbsent) return false;
  m_texts[column] = text;
  return true;
}

HRESULT QOREOmxFlatTable::InsertTexts() {
  if (!m_texts[m_key]) return E_INVALIDARG;
  const std::string_view key = *m_texts[m_key];
  // A present key is told before anything may fail, so that callers may take E_FAIL for the
  // answer to "is it stored?". The slot where the key belongs stays where it is until the
  // row goes in, unless making room moves the slots.
  const std::size_t slots = m_keyIndex.SlotCount();
  std::size_t slot = slots == 0 ? 0 : m_keyIndex.Locate(HashOf(m_key), key, ColumnText(m_key));
  if (slots != 0 && m_keyIndex.RowAt(slot) != kNone) return E_FAIL;
  if (m_rowCount >= kMaxRows) return E_OUTOFMEMORY;
  // Everything that may fail comes before the first change to the rows; room made or texts
  // stored for a row that then fails are merely unused bytes.
  ReserveRow();
  if (m_keyIndex.SlotCount() != slots) {
    slot = m_keyIndex.Locate(HashOf(m_key), key, ColumnText(m_key));
  }
  if (!StoreCells()) return E_OUTOFMEMORY;
  CommitRow(slot);
  return S_OK;
}

HRESULT QOREOmxFlatTable::ReadCells(const QOROmxKeyValueBlock& row) {
  StartRow();
  int known = 0;
  for (std::size_t c = 0; c < m_columns.size(); ++c) {
    const QOROmxAny* value = row.Find(m_columns[c].View());
    if (!value) continue;
    ++known;
    if (value->IsUnset()) continue;
    if (!TakeText(c, value->TextView(m_scratch[c]))) return E_INVALIDARG;
  }
  // Cells have distinct keys, so a cell left over names a column the table does not know.
  return known == row.CellCount() ? S_OK : E_INVALIDARG;
}

void QOREOmxFlatTable::ReserveRow() {
  const std::size_t needed = m_cells.size() + m_columns.size();
  if (m_cells.capacity() < needed) m_cells.reserve(std::max(needed, m_cells.capacity() * 2));
  m_keyIndex.Reserve();
  for (std::optional<QORColumnIndex>& index : m_indexes) {
    if (index) index->Reserve(m_rowCount + 1);
  }
}

uint32_t QOREOmxFlatTable::HashOf(std::size_t column) {
  if (!m_hashed[column]) {
    m_hashes[column] = QORHashText(*m_texts[column]);
    m_hashed[column] = true;
  }
  return m_hashes[column];
}

// A cell of an earlier row with the same text: ids recur as parents and graph ids, and their
// text is then kept once. Rows come graph by graph, so the previous row's cell of the same
// column, or its key, often holds the text already; otherwise the indexes at hand tell.
bool QOREOmxFlatTable::FindStoredText(std::size_t column, QORCell& cell) {
  const std::string_view text = *m_texts[column];
  if (m_rowCount > 0) {
    const uint32_t previous = m_rowCount - 1;
    for (const std::size_t source : {column, m_key}) {
      if (CellAt(previous, source).IsAbsent() || !QORSameText(TextAt(previous, source), text)) continue;
      cell = CellAt(previous, source);
      return true;
    }
  }
  // A short text is seldom a key, and keeping it again costs about what probing for it does.
  if (text.size() >= kWorthProbingKeys) {
    if (const uint32_t row = m_keyIndex.Find(HashOf(column), text, ColumnText(m_key)); row != kNone) {
      cell = CellAt(row, m_key);
      return true;
    }
  }
  if (!m_indexes[column]) return false;
  const uint32_t row = m_indexes[column]->Last(HashOf(column), text, ColumnText(column));
  if (row == kNone) return false;
  cell = CellAt(row, column);
  return true;
}

bool QOREOmxFlatTable::StoreCells() {
  for (std::size_t c = 0; c < m_columns.size(); ++c) {
    QORCell& cell = m_newCells[c];
    cell = QORCell();
    // A new key is no earlier row's key, and the key column has no other index.
    if (!m_texts[c] || (c != m_key && FindStoredText(c, cell))) continue;
    if (!m_arena.Store(*m_texts[c], cell.offset)) return false;
    cell.length = static_cast<uint32_t>(m_texts[c]->size());
  }
  return true;
}

void QOREOmxFlatTable::CommitRow(std::size_t keySlot) noexcept {
  const uint32_t row = m_rowCount;
  m_cells.insert(m_cells.end(), m_newCells.begin(), m_newCells.end());
  ++m_rowCount;
  m_keyIndex.PutAt(keySlot, HashOf(m_key), row);
  for (std::size_t c = 0; c < m_columns.size(); ++c) {
    if (!m_indexes[c]) continue;
    if (m_texts[c]) {
      m_indexes[c]->Append(row, HashOf(c), *m_texts[c], ColumnText(c));
    } else {
      m_indexes[c]->AppendNone();
    }
  }
}

HRESULT QOREOmxFlatTable::RemoveAllRows() {
  ++m_generation;
  m_arena.Clear();
  std::vector<QORCell>().swap(m_cells);
  m_rowCount = 0;
  m_keyIndex = QORTextRowMap();
  for (std::optional<QORColumnIndex>& index : m_indexes) index.reset();
  return S_OK;
}

std::size_t QOREOmxFlatTable::MemoryUsage() const {
  std::size_t bytes = m_arena.MemoryUsage() + m_cells.capacity() * sizeof(QORCell) +
                      m_keyIndex.MemoryUsage();
  for (const std::optional<QORColumnIndex>& index : m_indexes) {
    if (index) bytes += index->MemoryUsage();
  }
  return bytes;
}

}  // namespace


QOROmxSR<QORIOmxFlatTable> QORIOmxFlatTable::Create(const QOROmxStructDescription* description,
                                                    const QOROmxKeyString& keyColumn,
                                                    int /*flags*/) {
  if (!description) return {};
  const int key = description->IndexOf(keyColumn);
  if (key < 0) return {};
  return QORNoThrow(QOROmxSR<QORIOmxFlatTable>(), QOROmxSR<QORIOmxFlatTable>(), [&] {
    std::vector<QOROmxKeyString> columns;
    columns.reserve(description->Attributes().size());
    for (const QOROmxStructDescription::Attribute& attribute : description->Attributes()) {
      columns.push_back(attribute.key);
    }
    // The component allocator answers null instead of throwing.
    auto* table = new QOREOmxFlatTable(std::move(columns), static_cast<std::size_t>(key));
    return QOROmxSR<QORIOmxFlatTable>(table);
  });
}

// QORIOmxFlatTable: rows in insertion order, key lookup, value lookups, refusals, memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ParseJson.h"
#include "QORAllocationHooks.h"
#include "QORBaseUnknown.h"
#include "QORIOmxFlatTable.h"
#include "QOROmxAny.h"
#include "QOROmxJson.h"
#include "QOROmxKeyValueBlock.h"
#include "QOROmxSR.h"
#include "QOROmxStructDescription.h"
#include "QOROmxStructDescriptionBuilder.h"
#include "QORTextHash.h"

// Counts heap blocks, so a test can tell whether storage allocates per row.
std::atomic<long> g_allocations{0};
// While set, every allocation through operator new fails.
std::atomic<bool> g_failNew{false};

// GCC takes the malloc/free pair behind a replaced operator new for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// Every unaligned form is replaced, so that no block is taken by one allocator and freed
// by another.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // The check comes before the count, so a refused request does not add to g_allocations.
  if (g_failNew.load(std::memory_order_relaxed)) return nullptr;
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which the throwing form below would take for lack of memory, so at
  // least one byte is asked for.
  return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size) {
  // Going through the nothrow form gives both forms the same count and the same fail switch; its
  // null becomes the bad_alloc that callers of plain new expect.
  if (void* p = operator new(size, std::nothrow)) return p;
  throw std::bad_alloc();
}
// The array forms forward to the single forms, so a block is counted once whichever way it was
// asked for.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}
// Frees leave g_allocations alone: it tells how many blocks were ever taken, not how many are
// live, so tests compare its value before and after a call.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// The order matters. AddRowOfTexts matches texts to columns by position, so the description,
// AddTexts and the arrays of texts in the tests all follow this order.
const char* const kColumns[] = {"id", "ancestorPLMID", "semantic", "GraphID"};

// Builds the description with one string attribute per column. The checks are EXPECT because
// ASSERT returns without a value and so cannot stand in a function that returns one.
QOROmxSR<QOROmxStructDescription> VersionDescription() {
  QOROmxStructDescriptionBuilder builder("", "");
  for (const char* column : kColumns) {
    EXPECT_EQ(builder.AddAttribute({column, QOROmxCollectionType_None, QOROmxKind_String}), S_OK);
  }
  return builder.BuildDescription();
}

// One row as (column, text) pairs; a column not listed has no cell.
using Cells = std::map<std::string, std::string>;

// Each test gets a fresh, empty table keyed by "id". The helpers Find and Get do more than read:
// they put the same question to the table by its other lookups and fail the test when the answers
// differ, so most tests cover those lookups without naming them.
class FlatTableTest : public testing::Test {
 protected:
  void SetUp() override {
    // The description is a temporary, and its reference here is dropped when the statement ends;
    // the table must get by without the fixture holding it.
    m_table = QORIOmxFlatTable::Create(VersionDescription().get(), "id", 0);
    ASSERT_TRUE(m_table);
  }

  HRESULT Add(const char* id, const char* ancestor, const char* semantic, const char* graph) {
    return AddCells({{"id", id}, {"ancestorPLMID", ancestor}, {"semantic", semantic},
                     {"GraphID", graph}});
  }

  // Adds a row by column name. The map hands its columns over sorted (GraphID, ancestorPLMID, id,
  // semantic), not in the order of the description, so AddRow has to place cells by name. Returns
  // AddRow's code unchecked, so that tests can expect a refusal.
  HRESULT AddCells(const Cells& cells) {
    QOROmxKeyValueBlock row;
    for (const auto& [column, text] : cells) EXPECT_EQ(row.SetValue(column.c_str(), text.c_str()), S_OK);
    return m_table->AddRow(row);
  }

  // The same row through AddRowOfTexts, its texts in the order of the columns.
  HRESULT AddTexts(const Cells& cells) {
    // These views point into the caller's `cells`, which outlives the call to AddRowOfTexts.
    std::vector<std::optional<std::string_view>> texts;
    std::size_t known = 0;
    for (const char* column : kColumns) {
      const auto found = cells.find(column);
      // The entry starts as nullopt and stays so when the row lacks the column. That is not the
      // same as an empty text, which is a cell.
      texts.emplace_back();
      if (found == cells.end()) continue;
      texts.back() = found->second;
      ++known;
    }
    // A name outside kColumns would be dropped without a trace by the loop above; the count shows
    // it, as one of the cells was then not matched.
    EXPECT_EQ(known, cells.size()) << "a column the description lacks";
    return m_table->AddRowOfTexts(texts);
  }

  // The ids of the rows that FindRowsByValue yields, in its order. The walk of one cell per
  // row must yield the same rows' cells, in the same order.
  std::vector<std::string> Find(const char* column, const QOROmxAny& value) {
    // Collects the ids and, per column, the texts of each row yielded, then walks the same value
    // once per column through FindCells and compares.
    std::vector<std::string> ids;
    std::map<std::string, std::vector<std::string>> cells;
    QORIOmxFlatTable::RowIterator rows = m_table->FindRowsByValue(column, value);
    while (QOROmxKeyValueBlock* row = rows.nextItem()) {
      ids.push_back(Text(*row, "id"));
      for (const char* cellColumn : kColumns) {
        // Starts empty for each cell, so a row without this cell counts as an empty text. The cell
        // walk must likewise yield an empty text in that row's place, or the two lists would
        // differ in length.
        std::string text;
        (void)row->GetText(cellColumn, text);
        cells[cellColumn].push_back(text);
      }
    }
    for (const char* cellColumn : kColumns) {
      SCOPED_TRACE(cellColumn);
      // When no row was found, cells[cellColumn] creates an empty list here, so the cell walk is
      // also held to yielding nothing.
      EXPECT_EQ(FindCells(column, value, cellColumn), cells[cellColumn]);
    }
    return ids;
  }

  // The texts that FindCellsByValue yields, in its order.
  std::vector<std::string> FindCells(const char* column, const QOROmxAny& value,
                                     const char* cellColumn) {
    std::vector<std::string> texts;
    QORIOmxFlatTable::CellIterator cells = m_table->FindCellsByValue(column, value, cellColumn);
    while (const std::string_view* text = cells.nextItem()) texts.emplace_back(*text);
    // The texts were copied into strings, so the result does not depend on the walk or the table
    // any longer.
    return texts;
  }

  // The cells of the row with key `key`, or nullopt when GetRowByKey fails. The key's cells
  // read one by one must be the row's, and fail alike.
  std::optional<Cells> Get(const QOROmxAny& key) {
    // Reads the row once as a whole, then each column again by GetCellByKey and, when the key
    // offers a string view, by GetCellByKeyText and HasKey.
    QOROmxKeyValueBlock row;
    const HRESULT found = m_table->GetRowByKey(key, row);
    Cells cells;
    for (const char* column : kColumns) {
      std::string text;
      // When the lookup failed the row is not read, and `text` stays empty for the comparisons
      // below.
      const bool present = SUCCEEDED(found) && row.GetText(column, text);
      if (present) cells[column] = text;
      // Filled beforehand to prove that the call overwrites its output: the text must be the
      // cell's, or empty when there is no cell or no row.
      std::string_view cell = "stale";
      const HRESULT read = m_table->GetCellByKey(key, column, cell);
      // Three outcomes are told apart: a failed lookup gives its own code, such as E_NOTFOUND; a
      // row with the cell gives S_OK; a row without it gives S_FALSE, which still passes
      // SUCCEEDED.
      EXPECT_EQ(read, FAILED(found) ? found : present ? S_OK : S_FALSE) << column;
      EXPECT_EQ(cell, text) << column;
      std::string_view keyText;
      if (key.GetStringView(keyText)) {
        std::string_view byText = "stale";
        EXPECT_EQ(m_table->GetCellByKeyText(keyText, column, byText), read) << column;
        EXPECT_EQ(byText, text) << column;
      }
    }
    std::string_view text;
    if (key.GetStringView(text)) {
      EXPECT_EQ(HasKey(text), SUCCEEDED(found));
    }
    if (FAILED(found)) return std::nullopt;
    // The loop asked for known columns alone; the count also rules out extra cells, such as one
    // held for a column the row does not have.
    EXPECT_EQ(row.CellCount(), static_cast<int>(cells.size()));
    return cells;
  }

  // The table takes the hash from its caller, so it must be made from the same text as the key.
  bool HasKey(std::string_view key) const {
    return m_table->HasKey(key, QORIOmxFlatTable::KeyHash(key));
  }

  static std::string Text(const QOROmxKeyValueBlock& row, const char* column) {
    std::string text;
    EXPECT_TRUE(row.GetText(column, text)) << column;
    return text;
  }

  // Two chains of versions, p1-p2-p3 in g1 and p4-p5 in g2, added in turn. The insertion order p1,
  // p4, p2, p5, p3 thus differs from the order of the ids, and a graph's rows are not neighbours.
  // A failed ASSERT leaves this helper but not the test that called it.
  void AddVersionGraphs() {
    ASSERT_EQ(Add("p1", "NA", "NA", "g1"), S_OK);
    ASSERT_EQ(Add("p4", "NA", "NA", "g2"), S_OK);
    ASSERT_EQ(Add("p2", "p1", "next", "g1"), S_OK);
    ASSERT_EQ(Add("p5", "p4", "next", "g2"), S_OK);
    ASSERT_EQ(Add("p3", "p2", "branch", "g1"), S_OK);
  }

  using Ids = std::vector<std::string>;
  // The fixture's one reference to the table. Tests that reset it check what a walk or a row keeps
  // alive by itself.
  QOROmxSR<QORIOmxFlatTable> m_table;
};

TEST_F(FlatTableTest, KeyLookupGivesTheWholeRow) {
  AddVersionGraphs();
  EXPECT_EQ(m_table->GetSize(), 5);
  const Cells expected{{"id", "p2"}, {"ancestorPLMID", "p1"}, {"semantic", "next"}, {"GraphID", "g1"}};
  EXPECT_EQ(Get("p2"), expected);
  // The key may come as any value whose text is the key.
  EXPECT_EQ(Get(QORUnicodeString("p2")), expected);
  QOROmxAny key;
  ASSERT_EQ(ParseJson(R"({"k":"p2"})").MapGetValue("k", key), S_OK);
  EXPECT_EQ(Get(key), expected);
}

TEST_F(FlatTableTest, KeyLookupOfAnAbsentKeyAnswersNotFound) {
  AddVersionGraphs();
  // The texts that do occur in the table, g1 and NA, stand in columns other than the key; the
  // lookup must not find them there.
  const struct {
    const char* name;
    QOROmxAny key;
  } cases[] = {
      {"unknown id", QOROmxAny("p9")},
      {"a value that is no key", QOROmxAny("g1")},
      {"another column's text", QOROmxAny("NA")},
      {"empty text", QOROmxAny("")},
      {"unset", QOROmxAny()},
      {"prefix of a key", QOROmxAny("p")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QOROmxKeyValueBlock row;
    EXPECT_EQ(m_table->GetRowByKey(c.key, row), E_NOTFOUND);
    std::string_view text;
    // Keys that give no string view cannot be put to HasKey, which takes text, so they are skipped
    // here.
    if (c.key.GetStringView(text)) {
      EXPECT_FALSE(HasKey(text));
    }
  }
}

TEST_F(FlatTableTest, KeyTestsTakeTheHashThatTheProjectMakesInline) {
  AddVersionGraphs();
  // KeyHash needs no row, so the list mixes keys of the table with an empty text, a graph's name
  // and a long id that were not added as keys.
  for (const char* key : {"p1", "p5", "", "g1", "5F3A0000-4C1E-9D2B-0123456789ABCDEF01"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(QORIOmxFlatTable::KeyHash(key), QORHashText(key));
  }
  EXPECT_TRUE(m_table->HasKey("p3", QORHashText("p3")));
}

TEST_F(FlatTableTest, FindRowsByValueYieldsRowsInInsertionOrder) {
  AddVersionGraphs();
  // The cases cover a value shared by several rows, a value of one row, the key column searched
  // like the others, a text that occurs in another column alone, and an unknown column. The last
  // three kinds of miss all give an empty list, not an error.
  const struct {
    const char* column;
    const char* value;
    Ids ids;
  } cases[] = {
      {"ancestorPLMID", "NA", {"p1", "p4"}},
      {"ancestorPLMID", "p2", {"p3"}},
      {"GraphID", "g1", {"p1", "p2", "p3"}},
      {"GraphID", "g2", {"p4", "p5"}},
      {"semantic", "next", {"p2", "p5"}},
      {"id", "p5", {"p5"}},
      {"id", "g1", {}},
      {"GraphID", "g9", {}},
      {"GraphID", "p1", {}},
      {"no such column", "g1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column) + "=" + c.value);
    EXPECT_EQ(Find(c.column, c.value), c.ids);
  }
  EXPECT_EQ(Find("GraphID", QOROmxAny()), Ids{});
}

TEST_F(FlatTableTest, ValueIndexFollowsLaterRows) {
  ASSERT_EQ(Add("a1", "NA", "NA", "g1"), S_OK);
  // This first walk builds the GraphID index while the table holds one row; all rows below must
  // then reach it one by one.
  ASSERT_EQ(Find("GraphID", "g1"), Ids{"a1"});
  // Rows added after the index was built, with old and new values, across its growth.
  for (int i = 2; i <= 300; ++i) {
    const std::string id = "a" + std::to_string(i);
    // Odd numbers join g1 and even ones get a value of their own, such as n2 for a2. So one
    // value's list grows long while the number of distinct values grows too. The temporary string
    // behind c_str() lives until the call has returned.
    ASSERT_EQ(Add(id.c_str(), "x", "s", i % 2 ? "g1" : ("n" + std::to_string(i)).c_str()), S_OK);
  }
  const Ids g1 = Find("GraphID", "g1");
  // a1 and the 149 odd ids from a3 to a299 make 150.
  ASSERT_EQ(g1.size(), 150u);
  EXPECT_EQ(g1.front(), "a1");
  EXPECT_EQ(g1[1], "a3");
  EXPECT_EQ(g1.back(), "a299");
  EXPECT_EQ(Find("GraphID", "n300"), Ids{"a300"});
}

TEST_F(FlatTableTest, RefusedRowsLeaveTheTableAsItWas) {
  ASSERT_EQ(Add("p1", "NA", "first", "g1"), S_OK);
  // Each row is refused for one reason. In the last, the key p2 is new and valid, yet the unknown
  // column must refuse the row as a whole, which the lookup of p2 below confirms.
  const struct {
    const char* name;
    Cells cells;
    HRESULT hr;
  } cases[] = {
      {"key already present", {{"id", "p1"}, {"GraphID", "g2"}}, E_FAIL},
      {"no key cell", {{"ancestorPLMID", "p1"}, {"GraphID", "g2"}}, E_INVALIDARG},
      {"column the description lacks", {{"id", "p2"}, {"colour", "red"}}, E_INVALIDARG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AddCells(c.cells), c.hr);
    EXPECT_EQ(m_table->GetSize(), 1);
    // The first pass through this line builds the GraphID index, so the later rows are refused
    // with an index in place and must leave no entry in it.
    EXPECT_EQ(Find("GraphID", "g2"), Ids{});
    EXPECT_EQ(Get("p2"), std::nullopt);
  }
  // A key cell that is there but holds an unset value counts as no key.
  QOROmxKeyValueBlock unsetKey;
  ASSERT_EQ(unsetKey.SetValue("id", QOROmxAny()), S_OK);
  EXPECT_EQ(m_table->AddRow(unsetKey), E_INVALIDARG);
  // The row refused for its key named graph g2; the stored p1 must still have g1 and its other
  // cells.
  EXPECT_EQ(Get("p1"), (Cells{{"id", "p1"}, {"ancestorPLMID", "NA"}, {"semantic", "first"},
                              {"GraphID", "g1"}}));
}

TEST_F(FlatTableTest, RefusedRowsOfTextsLeaveTheTableAsItWas) {
  ASSERT_EQ(AddTexts({{"id", "p1"}, {"ancestorPLMID", "NA"}, {"semantic", "first"},
                      {"GraphID", "g1"}}),
            S_OK);
  // Texts stand in the order of kColumns: id, ancestor, semantic, graph.
  const std::optional<std::string_view> present[] = {"p1", "NA", "NA", "g2"};
  const std::optional<std::string_view> noKey[] = {std::nullopt, "p1", "next", "g2"};
  const std::optional<std::string_view> tooFew[] = {"p2", "p1", "next"};
  const std::optional<std::string_view> tooMany[] = {"p2", "p1", "next", "g2", "red"};
  const struct {
    const char* name;
    // A span lets arrays of three, four and five texts share one table of cases; it refers to the
    // arrays above without copying them.
    std::span<const std::optional<std::string_view>> texts;
    HRESULT hr;
  } cases[] = {
      {"key already present", present, E_FAIL},
      {"no key text", noKey, E_INVALIDARG},
      {"fewer texts than columns", tooFew, E_INVALIDARG},
      {"more texts than columns", tooMany, E_INVALIDARG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(m_table->AddRowOfTexts(c.texts), c.hr);
    EXPECT_EQ(m_table->GetSize(), 1);
    EXPECT_EQ(Find("GraphID", "g2"), Ids{});
    EXPECT_EQ(Get("p2"), std::nullopt);
  }
  EXPECT_EQ(Get("p1"), (Cells{{"id", "p1"}, {"ancestorPLMID", "NA"}, {"semantic", "first"},
                              {"GraphID", "g1"}}));
}

TEST_F(FlatTableTest, APresentKeyIsToldEvenWithoutMemory) {
  ASSERT_EQ(Add("p1", "NA", "first", "g1"), S_OK);
  // The rows are made before the switch is set, since setting their cells may itself need the
  // heap.
  QOROmxKeyValueBlock again;
  ASSERT_EQ(again.SetValue("id", "p1"), S_OK);
  QOROmxKeyValueBlock fresh;
  ASSERT_EQ(fresh.SetValue("id", "p2"), S_OK);
  const std::optional<std::string_view> againTexts[] = {"p1", std::nullopt, std::nullopt, "g2"};
  const std::optional<std::string_view> freshTexts[] = {"p2", std::nullopt, std::nullopt, "g2"};
  // The second row needs room that the first did not make.
  g_failNew = true;
  // A braced list is evaluated from left to right, so the duplicates are tried first. The codes
  // are kept and checked after the switch is off, as a failing expectation has to allocate its
  // message, and an ASSERT in between would leave the switch on for later tests.
  const HRESULT results[] = {m_table->AddRow(again), m_table->AddRowOfTexts(againTexts),
                             m_table->AddRow(fresh), m_table->AddRowOfTexts(freshTexts)};
  g_failNew = false;
  // E_FAIL for a duplicate means that the key was looked up before any room was asked for;
  // otherwise these would answer E_OUTOFMEMORY like the two new rows.
  EXPECT_EQ(results[0], E_FAIL);
  EXPECT_EQ(results[1], E_FAIL);
  EXPECT_EQ(results[2], E_OUTOFMEMORY);
  EXPECT_EQ(results[3], E_OUTOFMEMORY);
  EXPECT_EQ(m_table->GetSize(), 1);
  EXPECT_EQ(Get("p2"), std::nullopt);
  // The same texts go in once there is memory, so the failed tries left neither p2's key nor a
  // partial row behind to make it a duplicate.
  EXPECT_EQ(m_table->AddRowOfTexts(freshTexts), S_OK);
  EXPECT_EQ(Get("p2"), (Cells{{"id", "p2"}, {"GraphID", "g2"}}));
}

TEST_F(FlatTableTest, OnlyTheKeyCellIsRequired) {
  ASSERT_EQ(AddCells({{"id", "p1"}, {"GraphID", "g1"}}), S_OK);
  ASSERT_EQ(AddCells({{"id", "p2"}, {"GraphID", "g1"}, {"semantic", ""}}), S_OK);
  ASSERT_EQ(AddTexts({{"id", "p3"}, {"GraphID", "g1"}}), S_OK);
  ASSERT_EQ(AddTexts({{"id", "p4"}, {"GraphID", "g1"}, {"semantic", ""}}), S_OK);
  EXPECT_EQ(Get("p1"), (Cells{{"id", "p1"}, {"GraphID", "g1"}}));
  EXPECT_EQ(Get("p3"), (Cells{{"id", "p3"}, {"GraphID", "g1"}}));
  EXPECT_EQ(Get("p4"), (Cells{{"id", "p4"}, {"GraphID", "g1"}, {"semantic", ""}}));
  QOROmxKeyValueBlock row;
  ASSERT_EQ(m_table->GetRowByKey("p1", row), S_OK);
  QOROmxAny value("stale");
  // The row lacks this cell, and the call says so twice: by S_FALSE, and by clearing the stale
  // value to unset.
  EXPECT_EQ(row.GetValue("semantic", value), S_FALSE);
  EXPECT_TRUE(value.IsUnset());
  // A missing cell is not an empty one.
  EXPECT_EQ(Find("semantic", ""), (Ids{"p2", "p4"}));
  // All four rows are found by their graph, so a row without some cells is still indexed in the
  // columns it has.
  EXPECT_EQ(Find("GraphID", "g1"), (Ids{"p1", "p2", "p3", "p4"}));
}

TEST_F(FlatTableTest, CellsOfOtherKindsAreStoredAsText) {
  QOROmxKeyValueBlock row;
  // The key is a JSON number; it is stored as the text "42" and is found below by the text and by
  // the number alike.
  ASSERT_EQ(row.SetValue("id", ParseJson("42")), S_OK);
  ASSERT_EQ(row.SetValue("GraphID", ParseJson(R"({"g":[1,2]})")), S_OK);
  ASSERT_EQ(m_table->AddRow(row), S_OK);
  EXPECT_EQ(Get("42"), (Cells{{"id", "42"}, {"GraphID", R"({"g":[1,2]})"}}));
  EXPECT_EQ(Get(ParseJson("42")), Get("42"));
  // The object is stored as its compact JSON text, so a search has to give that text character for
  // character.
  EXPECT_EQ(Find("GraphID", R"({"g":[1,2]})"), Ids{"42"});
}

TEST_F(FlatTableTest, RemoveAllRowsEmptiesRowsAndIndexes) {
  AddVersionGraphs();
  ASSERT_EQ(Find("GraphID", "g1").size(), 3u);
  // This walk is open, with its first row not yet read, when the rows go; it must end rather than
  // yield p1.
  QORIOmxFlatTable::RowIterator open = m_table->FindRowsByValue("GraphID", "g1");
  ASSERT_EQ(m_table->RemoveAllRows(), S_OK);
  EXPECT_EQ(open.nextItem(), nullptr);
  EXPECT_EQ(m_table->GetSize(), 0);
  EXPECT_EQ(Get("p1"), std::nullopt);
  EXPECT_EQ(Find("GraphID", "g1"), Ids{});
  EXPECT_EQ(Find("id", "p1"), Ids{});
  // Removing from a table that is already empty succeeds as well.
  EXPECT_EQ(m_table->RemoveAllRows(), S_OK);

  ASSERT_EQ(Add("p1", "NA", "again", "g7"), S_OK);
  EXPECT_EQ(m_table->GetSize(), 1);
  EXPECT_EQ(Get("p1"), (Cells{{"id", "p1"}, {"ancestorPLMID", "NA"}, {"semantic", "again"},
                              {"GraphID", "g7"}}));
  EXPECT_EQ(Find("GraphID", "g7"), Ids{"p1"});
  // The new p1 is again the first row. An index entry left from before the removal would bring it
  // up under g1, although its graph is now g7.
  EXPECT_EQ(Find("GraphID", "g1"), Ids{});
}

// A value walk that cannot be made says so: "no such rows" and "no memory to walk them"
// are different answers.
TEST_F(FlatTableTest, AWalkThatCannotBeMadeSaysSo) {
  AddVersionGraphs();
  // Each case runs one kind of walk to its end, appends the ids it yields and returns the code of
  // starting it.
  struct Case {
    const char* name;
    std::function<HRESULT(std::vector<std::string>&)> walk;
  };
  const Case cases[] = {
      {"cells", [&](std::vector<std::string>& ids) {
         // The form with an output iterator is used because it returns an HRESULT; the form that
         // returns the iterator has no room for one.
         QORIOmxFlatTable::CellIterator cells;
         const HRESULT hr = m_table->FindCellsByValue("GraphID", "g1", "id", cells);
         while (const std::string_view* id = cells.nextItem()) ids.emplace_back(*id);
         return hr;
       }},
      {"rows", [&](std::vector<std::string>& ids) {
         QORIOmxFlatTable::RowIterator rows;
         const HRESULT hr = m_table->FindRowsByValue("GraphID", "g1", rows);
         while (const QOROmxKeyValueBlock* row = rows.nextItem()) ids.push_back(Text(*row, "id"));
         return hr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The column's index is made by the first walk over it, with no memory to make it here.
    ASSERT_EQ(m_table->RemoveAllRows(), S_OK);
    AddVersionGraphs();
    std::vector<std::string> ids;
    // The switch covers the walk alone. An iterator that was not filled must end at once, so `ids`
    // gets nothing and needs no memory either.
    g_failNew = true;
    const HRESULT refused = c.walk(ids);
    g_failNew = false;
    EXPECT_EQ(refused, E_OUTOFMEMORY);
    EXPECT_EQ(ids, Ids{});
    // The same walk succeeds when memory is back, so the failed try left no half-built index that
    // later walks would trust.
    EXPECT_EQ(c.walk(ids), S_OK);
    EXPECT_EQ(ids, (Ids{"p1", "p2", "p3"}));
  }
  // Walks that find nothing are made, and so answer S_OK.
  QORIOmxFlatTable::CellIterator none;
  EXPECT_EQ(m_table->FindCellsByValue("GraphID", "g9", "id", none), S_OK);
  EXPECT_EQ(none.nextItem(), nullptr);
  // An unknown column, whether searched or read, counts as finding nothing here and not as an
  // invalid argument.
  EXPECT_EQ(m_table->FindCellsByValue("colour", "g1", "id", none), S_OK);
  EXPECT_EQ(m_table->FindCellsByValue("GraphID", "g1", "colour", none), S_OK);
  EXPECT_EQ(none.nextItem(), nullptr);
}

TEST_F(FlatTableTest, CellReadsOfAnUnknownColumnFindNothing) {
  AddVersionGraphs();
  std::string_view text = "stale";
  EXPECT_EQ(m_table->GetCellByKey("p2", "colour", text), S_FALSE);
  EXPECT_EQ(text, "");
  // An absent key outranks an unknown column: with both wrong the answer is E_NOTFOUND, not
  // S_FALSE.
  EXPECT_EQ(m_table->GetCellByKey("p9", "colour", text), E_NOTFOUND);
  text = "stale";
  EXPECT_EQ(m_table->GetCellByKeyText("p2", "colour", text), S_FALSE);
  EXPECT_EQ(text, "");
  EXPECT_EQ(m_table->GetCellByKeyText("p9", "colour", text), E_NOTFOUND);
  // Three rows match g1, yet an unknown column yields no texts at all. A known column would yield
  // one per row, empty where the row has no cell.
  EXPECT_EQ(FindCells("GraphID", "g1", "colour"), Ids{});
  EXPECT_EQ(FindCells("colour", "g1", "id"), Ids{});
  EXPECT_EQ(FindCells("GraphID", QOROmxAny(), "id"), Ids{});
}

TEST_F(FlatTableTest, RemovingTheRowsEndsAWalkOfCells) {
  AddVersionGraphs();
  QORIOmxFlatTable::CellIterator open = m_table->FindCellsByValue("GraphID", "g1", "id");
  const std::string_view* first = open.nextItem();
  ASSERT_NE(first, nullptr);
  // The text is read before the rows are removed. Two more rows of g1 were still to come, so the
  // null below is due to the removal and not to the end of the list.
  EXPECT_EQ(*first, "p1");
  ASSERT_EQ(m_table->RemoveAllRows(), S_OK);
  EXPECT_EQ(open.nextItem(), nullptr);
}

TEST_F(FlatTableTest, AWalkKeepsItsTableAlive) {
  AddVersionGraphs();
  QORIOmxFlatTable::RowIterator rows = m_table->FindRowsByValue("GraphID", "g2");
  // Drops the fixture's reference, leaving the walk to hold the table until it is done.
  m_table.Reset();
  QOROmxKeyValueBlock* row = rows.nextItem();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(Text(*row, "id"), "p4");
  row = rows.nextItem();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(Text(*row, "id"), "p5");
  EXPECT_EQ(rows.nextItem(), nullptr);
  // Asking again past the end stays at null.
  EXPECT_EQ(rows.nextItem(), nullptr);
}

TEST_F(FlatTableTest, AWalkOfCellsKeepsItsTableAlive) {
  AddVersionGraphs();
  QORIOmxFlatTable::CellIterator cells =
      m_table->FindCellsByValue("GraphID", "g2", "ancestorPLMID");
  m_table.Reset();
  Ids texts;
  while (const std::string_view* text = cells.nextItem()) texts.emplace_back(*text);
  EXPECT_EQ(texts, (Ids{"NA", "p4"}));
  EXPECT_EQ(cells.nextItem(), nullptr);
}

// A row from the key lookup views the table's texts; it must read the same after the rows
// were removed, the table refilled, or the table gone (ASan sees any read of freed storage).
TEST_F(FlatTableTest, ARowReadByKeyOutlivesItsTable) {
  AddVersionGraphs();
  QOROmxKeyValueBlock row;
  ASSERT_EQ(m_table->GetRowByKey("p3", row), S_OK);
  // The copy must keep the texts alive on its own account, just as the row does.
  QOROmxKeyValueBlock copy = row;
  ASSERT_EQ(m_table->RemoveAllRows(), S_OK);
  // Enough new rows to write over any storage that the removal gave back or kept for reuse.
  for (int i = 0; i < 2000; ++i) {
    const std::string id = "q" + std::to_string(i);
    ASSERT_EQ(Add(id.c_str(), "p0", "rewritten", "g9"), S_OK);
  }
  m_table.Reset();
  const Cells expected{{"id", "p3"}, {"ancestorPLMID", "p2"}, {"semantic", "branch"}, {"GraphID", "g1"}};
  for (const QOROmxKeyValueBlock* read : {&row, &copy}) {
    for (const auto& [column, text] : expected) EXPECT_EQ(Text(*read, column.c_str()), text) << column;
  }
}

TEST(FlatTableCreate, RefusesWhatItCannotBuild) {
  // The refusals are a null description, a key column it lacks and an empty column name.
  QOROmxSR<QOROmxStructDescription> description = VersionDescription();
  ASSERT_TRUE(description);
  EXPECT_FALSE(QORIOmxFlatTable::Create(nullptr, "id", 0));
  EXPECT_FALSE(QORIOmxFlatTable::Create(description.get(), "nope", 0));
  EXPECT_FALSE(QORIOmxFlatTable::Create(description.get(), "", 0));

  // This is a different switch from g_failNew. It is turned off before the result is checked, so
  // that gtest and later tests can allocate.
  QORAllocationHooks::FailAllAllocations(true);
  QOROmxSR<QORIOmxFlatTable> table = QORIOmxFlatTable::Create(description.get(), "id", 0);
  QORAllocationHooks::FailAllAllocations(false);
  EXPECT_FALSE(table);

  // The same description serves again after the failure, and the key may be a column other than
  // the first.
  table = QORIOmxFlatTable::Create(description.get(), "GraphID", 0);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->GetSize(), 0);
}

// A random version table checked against plain standard containers. The first rows go in
// before the GraphID and ancestorPLMID indexes are built, the rest after (some without an
// ancestor); the semantic index is built at the end.
TEST_F(FlatTableTest, RandomRowsAgreeWithAReferenceModel) {
  constexpr int kRows = 50000;
  // The seed is fixed and the standard defines this engine's output, so each run makes the same
  // rows and a failure can be repeated. Taking the remainder keeps that true across libraries,
  // whose distributions may differ.
  std::mt19937 random(20240601);
  auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto idText = [](int n) { return "5F3A" + std::to_string(n) + "-0000-4C1E-9D2B-" + std::to_string(n * 7); };

  std::unordered_map<std::string, Cells> byKey;
  std::vector<std::string> order;
  for (int i = 0; i < kRows; ++i) {
    if (i == kRows / 5) {
      (void)Find("GraphID", "warm up");
      (void)Find("ancestorPLMID", "warm up");
    }
    // Ids are drawn from 100,000 values for 50,000 rows, so many repeat: about 39,000 distinct
    // ones are to be expected, and the others test the refusal of duplicates.
    Cells cells{{"id", idText(pick(kRows * 2))}, {"GraphID", "G" + std::to_string(pick(1200))}};
    // About one row in ten has no ancestor cell, and a quarter of the rest have "NA". The ancestor
    // is drawn at random and need not be a row of the table.
    if (pick(10) > 0) cells["ancestorPLMID"] = pick(4) ? idText(pick(kRows * 2)) : "NA";
    if (pick(10) > 1) cells["semantic"] = "s" + std::to_string(pick(5));
    const bool fresh = byKey.find(cells["id"]) == byKey.end();
    // Both ways in, mixed, must store and refuse alike.
    ASSERT_EQ(pick(2) ? AddCells(cells) : AddTexts(cells), fresh ? S_OK : E_FAIL);
    // The model ignores refused rows, so a cell that one of them left in an index shows up as an
    // extra id in the comparisons by value.
    if (!fresh) continue;
    byKey[cells["id"]] = cells;
    order.push_back(cells["id"]);
  }
  ASSERT_EQ(m_table->GetSize(), static_cast<int64_t>(order.size()));

  for (const std::string& id : order) ASSERT_EQ(Get(id.c_str()), byKey[id]) << id;
  for (int n = 0; n < 2000; ++n) {
    // Numbers from 100,000 up lie outside the range drawn above, so these ids were not added.
    const std::string id = idText(kRows * 2 + n);
    ASSERT_EQ(Get(id.c_str()), std::nullopt);
  }

  for (const char* column : {"GraphID", "ancestorPLMID", "semantic"}) {
    SCOPED_TRACE(column);
    std::map<std::string, Ids> expected;
    // Going through `order` puts each value's ids in insertion order, which is the order Find must
    // give. Rows without the cell are left out, so they must not turn up under any value.
    for (const std::string& id : order) {
      const Cells& cells = byKey[id];
      if (auto it = cells.find(column); it != cells.end()) expected[it->second].push_back(id);
    }
    for (const auto& [value, ids] : expected) ASSERT_EQ(Find(column, value.c_str()), ids) << value;
  }
}

TEST_F(FlatTableTest, MemoryAndHeapBlocksStaySmallPerRow) {
  // The service's shape: graphs of 20 versions with 32-character ids, each version's
  // ancestor the one before it, every graph named by its first version.
  constexpr int kRows = 100000;
  auto idText = [](int n) {
    char text[40];
    // The parts add up to 8+1+4+1+4+1+4+1+8 = 32 characters. The unsigned product wraps round,
    // which is well defined, and the running number at the end keeps the ids distinct.
    std::snprintf(text, sizeof text, "%08X-%04X-4C1E-9D2B-%08d", n * 2654435761u, n % 7919, n);
    return std::string(text);
  };
  (void)Find("GraphID", "built before the rows");
  (void)Find("ancestorPLMID", "built before the rows");
  long allocations = 0;
  for (int n = 0; n < kRows; ++n) {
    // Integer division gives the first row of the graph: for n = 47 it is 40, so rows 40 to 59
    // share one graph.
    const int first = n / 20 * 20;
    QOROmxKeyValueBlock row;
    ASSERT_EQ(row.SetValue("id", QOROmxAny(idText(n))), S_OK);
    ASSERT_EQ(row.SetValue("ancestorPLMID", n == first ? QOROmxAny("NA") : QOROmxAny(idText(n - 1))),
              S_OK);
    ASSERT_EQ(row.SetValue("semantic", n == first ? "NA" : "VersionOf"), S_OK);
    ASSERT_EQ(row.SetValue("GraphID", QOROmxAny(idText(first))), S_OK);
    // Read after the row was built, so that the blocks taken for its cells are not charged to the
    // table.
    const long before = g_allocations.load();
    ASSERT_EQ(m_table->AddRow(row), S_OK);
    allocations += g_allocations.load() - before;
  }
  const double perRow = static_cast<double>(m_table->MemoryUsage()) / kRows;
  // The lower bound guards the measure itself: an id alone has 32 characters, so a smaller figure
  // would mean that MemoryUsage leaves out stored texts. For 100,000 rows the bounds allow between
  // 3.2 and 20 million bytes.
  EXPECT_GT(perRow, 32);
  EXPECT_LT(perRow, 200);
  // Storage grows in blocks and doubling arrays, never by a heap block per row.
  EXPECT_LT(allocations, 300);
  // Row 99,980 is a multiple of 20 and so names the last graph, rows 99,980 to 99,999.
  EXPECT_EQ(Find("GraphID", idText(kRows - 20).c_str()).size(), 20u);

  ASSERT_EQ(m_table->RemoveAllRows(), S_OK);
  // Removing the rows must give their storage back, not keep it for later rows.
  EXPECT_LT(m_table->MemoryUsage(), 1024u);
}

}  // namespace

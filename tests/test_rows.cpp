// QOROmxKeyValueBlock cells and the row-description builder.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QORAllocationHooks.h"
#include "QORBaseUnknown.h"
#include "QOROmxAny.h"
#include "QOROmxKeyString.h"
#include "QOROmxKeyValueBlock.h"
#include "QOROmxSR.h"
#include "QOROmxStructDescription.h"
#include "QOROmxStructDescriptionAttributeBuilder.h"
#include "QOROmxStructDescriptionBuilder.h"

namespace {

// Tells a cell that was never set from one holding empty text, which would come back as "".
std::string TextOf(const QOROmxKeyValueBlock& row, const char* key) {
  std::string text;
  return row.GetText(key, text) ? text : "<never set>";
}

TEST(KeyValueBlock, SetReplaceAndRead) {
  QOROmxKeyValueBlock row;
  EXPECT_EQ(row.SetValue("id", "p1"), S_OK);
  EXPECT_EQ(row.SetValue("GraphID", QORUnicodeString("g1")), S_OK);
  // Setting a key again replaces its value in place, so three successful calls leave two cells.
  EXPECT_EQ(row.SetValue("id", "p2"), S_OK);
  EXPECT_EQ(row.CellCount(), 2);
  EXPECT_EQ(TextOf(row, "id"), "p2");
  EXPECT_EQ(TextOf(row, "GraphID"), "g1");

  QOROmxAny value;
  EXPECT_EQ(row.GetValue("id", value), S_OK);
  EXPECT_EQ(value.ToText(), "p2");
  // An empty key is refused and adds no cell, as the unchanged count shows.
  EXPECT_EQ(row.SetValue("", "x"), E_INVALIDARG);
  EXPECT_EQ(row.CellCount(), 2);

  row.Clear();
  EXPECT_EQ(row.CellCount(), 0);
  EXPECT_EQ(TextOf(row, "id"), "<never set>");
}

TEST(KeyValueBlock, ACellNeverSetReadsAsUnset) {
  QOROmxKeyValueBlock row;
  ASSERT_EQ(row.SetValue("id", "p1"), S_OK);
  // The value starts filled so that the read can be seen to reset it. The S_FALSE it answers with
  // still counts as success, so a caller has to compare with S_OK to know that a cell was found.
  QOROmxAny value("stale");
  EXPECT_EQ(row.GetValue("semantic", value), S_FALSE);
  EXPECT_TRUE(value.IsUnset());
  std::string text = "kept";
  // Unlike GetValue, GetText leaves the caller's text alone when there is no such cell.
  EXPECT_FALSE(row.GetText("semantic", text));
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(row.Find("semantic"), nullptr);
  ASSERT_NE(row.Find("id"), nullptr);
  EXPECT_EQ(row.Find("id")->ToText(), "p1");
}

// Keys that differ in one byte only, at its start, its middle or its end, for every length
// up to beyond the longest compared a word at a time: each finds its own cell.
TEST(KeyValueBlock, KeysDifferingInOneByteAreTold) {
  for (std::size_t length = 1; length <= 40; ++length) {
    // For length 5 the changed byte is at 0, 2 or 4. For length 1 all three positions are 0, which
    // merely repeats the case.
    for (const std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
      const std::string key(length, 'k');
      std::string other = key;
      other[at] = 'x';
      QOROmxKeyValueBlock row;
      ASSERT_EQ(row.SetValue(QOROmxKeyString(key.c_str()), QOROmxAny("same")), S_OK);
      ASSERT_EQ(row.SetValue(QOROmxKeyString(other.c_str()), QOROmxAny("other")), S_OK);
      // A count of 1 would mean that the second key was taken for the first and had overwritten
      // its cell.
      ASSERT_EQ(row.CellCount(), 2) << length << " " << at;
      std::string text;
      ASSERT_TRUE(row.GetText(QOROmxKeyString(other.c_str()), text));
      EXPECT_EQ(text, "other") << length << " " << at;
      // A key one byte shorter matches the stored key as far as it goes, yet must not find it. At
      // length 1 this looks up the empty key.
      EXPECT_EQ(row.Find(key.substr(0, length - 1)), nullptr) << length;
    }
  }
}

TEST(KeyValueBlock, AssignTextsMakesExactlyTheGivenCells) {
  const std::vector<QOROmxKeyString> keys{"id", "ancestorPLMID", "GraphID"};
  const struct {
    const char* name;
    // Runs parallel to the keys: the text at index i belongs to the key at index i, and nullopt
    // means that no cell is made for it.
    std::vector<std::optional<std::string_view>> texts;
    int cells;
  } cases[] = {
      {"all three", {"p1", "NA", "g1"}, 3},
      {"one missing", {"p2", std::nullopt, "g2"}, 2},
      {"all again", {"p3", "p2", "g2"}, 3},
      {"only the first", {"p4", std::nullopt, std::nullopt}, 1},
      {"none", {std::nullopt, std::nullopt, std::nullopt}, 0},
  };
  // One row refilled again and again, the way a walk reuses its row.
  QOROmxKeyValueBlock row;
  // This key is not among the assigned ones, so the first AssignTexts has to drop it.
  ASSERT_EQ(row.SetValue("stale", "old"), S_OK);
  // The order of the cases matters because each starts from the cells of the one before. "one
  // missing" follows a full row, so the earlier "NA" under ancestorPLMID must not show through.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    row.AssignTexts(keys, c.texts);
    EXPECT_EQ(row.CellCount(), c.cells);
    EXPECT_EQ(TextOf(row, "stale"), "<never set>");
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string expected = c.texts[i] ? std::string(*c.texts[i]) : "<never set>";
      EXPECT_EQ(TextOf(row, keys[i].c_str()), expected) << keys[i].c_str();
    }
  }
}

// Makes a plain string column, so that in these tests columns differ by key alone.
QOROmxStructDescriptionAttributeBuilder Column(const char* key) {
  return QOROmxStructDescriptionAttributeBuilder(key, QOROmxCollectionType_None, QOROmxKind_String);
}

std::vector<std::string> KeysOf(const QOROmxStructDescription& description) {
  std::vector<std::string> keys;
  for (const auto& attribute : description.Attributes()) keys.emplace_back(attribute.key.c_str());
  return keys;
}

TEST(StructDescription, BuilderRefusesEmptyAndRepeatedKeys) {
  QOROmxStructDescriptionBuilder builder("", "");
  EXPECT_EQ(builder.AddAttribute(Column("id")), S_OK);
  EXPECT_EQ(builder.AddAttribute(Column("GraphID")), S_OK);
  EXPECT_EQ(builder.AddAttribute(Column("")), E_INVALIDARG);
  EXPECT_EQ(builder.AddAttribute(Column("id")), E_INVALIDARG);

  // The two refused calls do not spoil the builder. It still builds, with just the accepted
  // columns in the order they were added.
  QOROmxSR<QOROmxStructDescription> description = builder.BuildDescription();
  ASSERT_TRUE(description);
  EXPECT_EQ(KeysOf(*description), (std::vector<std::string>{"id", "GraphID"}));
  EXPECT_EQ(description->Attributes()[1].kind, QOROmxKind_String);
  EXPECT_EQ(description->IndexOf("GraphID"), 1);
  EXPECT_EQ(description->IndexOf("id"), 0);
  // Lookup is case-sensitive, and -1 stands for a key that is not there, the empty key included.
  EXPECT_EQ(description->IndexOf("graphid"), -1);
  EXPECT_EQ(description->IndexOf(""), -1);
}

TEST(StructDescription, ParentColumnsComeFirst) {
  QOROmxStructDescriptionBuilder parentBuilder("", "");
  ASSERT_EQ(parentBuilder.AddAttribute(Column("id")), S_OK);
  QOROmxSR<QOROmxStructDescription> parent = parentBuilder.BuildDescription();
  ASSERT_TRUE(parent);

  QOROmxStructDescriptionBuilder builder("child", "ns", parent.get());
  // A column taken over from the parent counts as already present, so repeating its key is refused
  // just as within one builder.
  EXPECT_EQ(builder.AddAttribute(Column("id")), E_INVALIDARG);
  EXPECT_EQ(builder.AddAttribute(Column("semantic")), S_OK);
  QOROmxSR<QOROmxStructDescription> child = builder.BuildDescription();
  ASSERT_TRUE(child);
  EXPECT_EQ(KeysOf(*child), (std::vector<std::string>{"id", "semantic"}));
  // Each build is a description of its own.
  QOROmxSR<QOROmxStructDescription> again = builder.BuildDescription();
  // Building does not use up the builder, so it can be called again.
  EXPECT_NE(again.get(), child.get());
}

TEST(StructDescription, BuildAnswersEmptyWhenAllocationFails) {
  QOROmxStructDescriptionBuilder builder("", "");
  ASSERT_EQ(builder.AddAttribute(Column("id")), S_OK);
  QORAllocationHooks::FailAllAllocations(true);
  QOROmxSR<QOROmxStructDescription> description = builder.BuildDescription();
  // The switch goes off before the checks, since the last build would otherwise fail as well.
  QORAllocationHooks::FailAllAllocations(false);
  EXPECT_FALSE(description);
  // A failed build leaves the builder usable, so the same call succeeds once memory can be had
  // again.
  EXPECT_TRUE(builder.BuildDescription());
}

}  // namespace

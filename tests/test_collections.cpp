// QOROmxArray, QOROmxBaseVector, QOROmxOHMap and the life-cycle roots bag.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "QORBaseUnknown.h"
#include "QOROmbLifeCycleRootsBag.h"
#include "QOROmxArray.h"
#include "QOROmxBaseVector.h"
#include "QOROmxOHMap.h"
#include "QOROmxSR.h"

namespace {

// The references `object` carries, read without changing them.
uint32_t References(QORBaseUnknown* object) {
  // Release answers the count after its own decrement, so the AddRef before it makes that the
  // count the caller had: 3 goes to 4 and back to 3.
  object->AddRef();
  return object->Release();
}

// The holder takes over the reference a new object starts with, so the count is 1 and dropping the
// holder destroys the object.
QOROmxSR<QORBaseUnknown> NewObject() { return QOROmxSR<QORBaseUnknown>(new QORBaseUnknown()); }

TEST(OmxArray, CountsFromOne) {
  QOROmxArray<QORUnicodeString> array;
  EXPECT_EQ(array.Size(), 0);
  const QORUnicodeString second("second");
  EXPECT_EQ(array.Append(QORUnicodeString("first")), S_OK);
  EXPECT_EQ(array.Append(second), S_OK);
  ASSERT_EQ(array.Size(), 2);
  EXPECT_EQ(array.GetR(1), QORUnicodeString("first"));
  EXPECT_EQ(array[2], second);
  // Valid positions run from 1 to Size(), so with two items 0 and 3 are the nearest ones outside,
  // and both throw.
  EXPECT_THROW((void)array.GetR(0), std::out_of_range);
  EXPECT_THROW((void)array.GetR(3), std::out_of_range);
  array.RemoveAll();
  EXPECT_EQ(array.Size(), 0);
}

TEST(OmxBaseVector, HoldsOneReferencePerItem) {
  const QOROmxSR<QORBaseUnknown> a = NewObject();
  const QOROmxSR<QORBaseUnknown> b = NewObject();
  {
    QOROmxBaseVector vector;
    EXPECT_EQ(vector._Append(a.get()), S_OK);
    EXPECT_EQ(vector._Append(nullptr), S_OK);
    EXPECT_EQ(vector._Append(b.get()), S_OK);
    EXPECT_EQ(vector._Append(a.get()), S_OK);
    ASSERT_EQ(vector.Size(), 4);
    // One reference for the test's own holder plus one per slot: a fills two slots and b one. The
    // null item takes a slot but no reference.
    EXPECT_EQ(References(a.get()), 3u);
    EXPECT_EQ(References(b.get()), 2u);

    // Lent, not given: the counts do not move.
    EXPECT_EQ(vector._GetItem(0), a.get());
    EXPECT_EQ(vector._GetItem(1), nullptr);
    EXPECT_EQ(vector._GetItem(2), b.get());
    // A position outside 0 to 3 gives null, just as the stored null does, so only Size() tells the
    // two apart.
    EXPECT_EQ(vector._GetItem(-1), nullptr);
    EXPECT_EQ(vector._GetItem(4), nullptr);
    EXPECT_EQ(References(a.get()), 3u);

    const QOROmxBaseVector copy(vector);
    // A copy takes a reference for each of its slots: a goes from 3 to 5.
    EXPECT_EQ(References(a.get()), 5u);
    QOROmxBaseVector assigned;
    // The target starts with b so that the assignment has an old item to release. Afterwards b has
    // its holder and one slot in each of three vectors, 4 in all; an old item left unreleased
    // would make it 5.
    EXPECT_EQ(assigned._Append(b.get()), S_OK);
    assigned = copy;
    EXPECT_EQ(assigned.Size(), 4);
    EXPECT_EQ(References(a.get()), 7u);
    EXPECT_EQ(References(b.get()), 4u);
  }
  // All three vectors went with the block, so only the test's holders are left.
  EXPECT_EQ(References(a.get()), 1u);
  EXPECT_EQ(References(b.get()), 1u);
}

TEST(OmxBaseVector, RemoveAllReleasesTheLastReferences) {
  const long live = QORBaseUnknown::LiveCount();
  QOROmxBaseVector vector;
  // The temporary holder goes at the end of the statement, which leaves the vector with the only
  // reference. RemoveAll must therefore destroy the object, not just lower its count.
  EXPECT_EQ(vector._Append(NewObject().get()), S_OK);
  EXPECT_EQ(vector._Append(NewObject().get()), S_OK);
  EXPECT_EQ(QORBaseUnknown::LiveCount(), live + 2);
  vector.RemoveAll();
  EXPECT_EQ(vector.Size(), 0);
  EXPECT_EQ(QORBaseUnknown::LiveCount(), live);
}

TEST(OmxOHMap, InsertionReplacesAndRequireCreates) {
  QOROmxOHMap map;
  EXPECT_EQ(map.InsertItem("ServerURL", "http://old", 0, 0), S_OK);
  EXPECT_EQ(map.InsertItem("CSRF", "t1", 0, 0), S_OK);
  EXPECT_EQ(map.InsertItem("ServerURL", "http://new", 0, 0), S_OK);
  // Three insertions but two keys: the second ServerURL replaced the value of the first.
  EXPECT_EQ(map.Size(), 2);
  ASSERT_NE(map.Find("ServerURL"), nullptr);
  EXPECT_EQ(*map.Find("ServerURL"), QORUnicodeString("http://new"));
  EXPECT_EQ(map.Find("Missing"), nullptr);

  EXPECT_EQ(map.HMapRequire("CSRF"), QORUnicodeString("t1"));
  // A missing key is added with an empty value, and the reference is to the value inside the map,
  // so the assignment below shows up in Find.
  QORUnicodeString& made = map.HMapRequire("SecurityContext");
  EXPECT_TRUE(made.IsEmpty());
  EXPECT_EQ(map.Size(), 3);
  made = "ctx";
  EXPECT_EQ(*map.Find("SecurityContext"), QORUnicodeString("ctx"));
  // The empty key is a key like any other.
  map.HMapRequire("") = "empty";
  EXPECT_EQ(*map.Find(""), QORUnicodeString("empty"));
}

TEST(OmxOHMap, IteratesInInsertionOrderAndValuesCanBeAssigned) {
  QOROmxOHMap map;
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"Accept", "application/json"}, {"Content-Type", "text/plain"}, {"X-Trace", "1"}};
  for (const auto& [key, value] : pairs) EXPECT_EQ(map.InsertItem(QORUnicodeString(key), QORUnicodeString(value)), S_OK);
  // Replacing a value must not move its key to the end: Content-Type stays second in the walk.
  EXPECT_EQ(map.InsertItem("Content-Type", "application/json"), S_OK);

  QOROmxBaseIterVar<QOROmxMapItem> walk = map.MapBaseIterator();
  std::vector<std::string> keys;
  while (QOROmxMapItem* item = walk.nextItem()) {
    keys.push_back(item->key.Str());
    // The walk lends the map's own item, not a copy, so this write changes the map: "1" becomes
    // "1!".
    item->value = item->value + "!";
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"Accept", "Content-Type", "X-Trace"}));
  // A finished walk keeps answering null and does not start over.
  EXPECT_EQ(walk.nextItem(), nullptr);
  EXPECT_EQ(*map.Find("Content-Type"), QORUnicodeString("application/json!"));
  EXPECT_EQ(*map.Find("X-Trace"), QORUnicodeString("1!"));

  // Taken before RemoveAll to show that a copy has its own items and still finds them once the
  // original is empty.
  const QOROmxOHMap copy = map;
  map.RemoveAll();
  EXPECT_EQ(map.Size(), 0);
  EXPECT_EQ(map.Find("Accept"), nullptr);
  EXPECT_EQ(map.MapBaseIterator().nextItem(), nullptr);
  EXPECT_EQ(*copy.Find("Accept"), QORUnicodeString("application/json!"));
  // A map used again after RemoveAll indexes its new items from the start.
  EXPECT_EQ(map.InsertItem("Accept", "x"), S_OK);
  EXPECT_EQ(*map.Find("Accept"), QORUnicodeString("x"));
}

TEST(LifeCycleRootsBag, KeepsRootsAliveUntilEmptied) {
  const long live = QORBaseUnknown::LiveCount();
  QOROmbLifeCycleRootsBag bag;
  EXPECT_EQ(bag.Add(NewObject().get()), S_OK);
  // Unlike the vector, the bag refuses null, and the refused item adds nothing to its size.
  EXPECT_EQ(bag.Add(nullptr), E_INVALIDARG);
  EXPECT_EQ(bag.Size(), 1);
  EXPECT_EQ(QORBaseUnknown::LiveCount(), live + 1);
  EXPECT_EQ(bag.RemoveAll(), S_OK);
  EXPECT_EQ(bag.Size(), 0);
  EXPECT_EQ(QORBaseUnknown::LiveCount(), live);
}

}  // namespace

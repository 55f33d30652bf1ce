// The version queries, on a table of two version graphs:
//   p1 (NA, g1), p2 (p1, g1), p3 (p2, g1), p4 (NA, g2), p5 (p4, g2).
#include <gtest/gtest.h>

#include <new>
#include <set>
#include <string>

#include "QOROmxSR.h"
#include "QORPLMID.h"
#include "QORPLMID_Any.h"
#include "QORPLMObjectFactory.h"
#include "QORPLMTestObjects.h"
#include "VersionServiceFixture.h"

namespace {

using Strings = std::vector<std::string>;
using Traced = std::vector<std::pair<std::string, std::string>>;
using Shape = QORPLMTestObjects::Shape;

// Trace conditions are compared as literal text, so this must match, character for character, what
// the service reports when a query finds the table missing or without rows.
const char* const kTableTest = "!m_omxFlatTable || 0 >= m_omxFlatTable->GetSize()";

// A test fills the service's table, through Populate or PopulateByReplay, then compares the ids,
// the HRESULT and the traces its queries give. Traces pile up in call order until cleared, so
// reordering the queries in a test also changes the trace list it must expect.
class QueryTest : public VersionServiceTest {
 protected:
  // Asks for one version of each graph; the answers bring in the rest of both, so tests can query
  // p2, p3 and p5 too. Traces are cleared afterwards so that a test sees just those of its own
  // queries. A failed ASSERT_EQ leaves this helper alone: the calling test still runs on.
  void Populate() {
    ASSERT_EQ(m_service->PopulateModelVersionInfo(Ids({"p1", "p4"})), S_OK);
    QORESCTraceServices::ClearTraces();
  }

  // Returns the HRESULT and hands the answer back separately, because the two are checked apart: a
  // failing query must still bring the answer to false.
  HRESULT IsFirst(const QOROmxSR<QORBaseUnknown>& object, bool& answer) {
    answer = true;  // Every path must set it.
    return m_service->IsFirstVersion(object.get(), answer);
  }

  // Asks each query about `object`, which cannot be converted: each fails and answers nothing.
  void ExpectEveryObjectQueryFails(const QOROmxSR<QORBaseUnknown>& object) {
    bool answer = true;
    // The order of the three queries here fixes the order of the traces that callers compare:
    // IsFirstVersion, GetAllVersions, GetFirstVersions.
    EXPECT_EQ(IsFirst(object, answer), E_FAIL);
    EXPECT_FALSE(answer);
    QOROmxArray<QORPLMID> out;
    EXPECT_EQ(m_service->GetAllVersions(object.get(), out), E_FAIL);
    // GetFirstVersions takes a list, so the object goes in as a list of one. The same output array
    // served the query before, so the size check at the end covers both.
    QOROmxBaseVector objects;
    (void)objects._Append(object.get());
    EXPECT_EQ(m_service->GetFirstVersions(objects, out), E_FAIL);
    EXPECT_EQ(out.Size(), 0);
  }
};

TEST_F(QueryTest, EachQueryAnswersFromTheTwoGraphs) {
  Populate();
  // First versions are the rows without an ancestor, marked NA in the table: p1 in g1 and p4 in
  // g2.
  EXPECT_EQ(AllFirstVersions(), (Strings{"p1", "p4"}));
  EXPECT_EQ(AllVersions("p2"), (Strings{"p1", "p2", "p3"}));
  // GetFirstVersions answers with graph ids, not version ids, one for each object in the order
  // asked: p3 gives g1, p5 gives g2, p2 gives g1 again. Repeats are kept.
  EXPECT_EQ(FirstVersions({"p3", "p5", "p2"}), (Strings{"g1", "g2", "g1"}));

  QOROmxArray<QORPLMID> out;
  // The same query through the overload that takes an object: p5 must lead to its whole graph, its
  // ancestor p4 included.
  const QOROmxSR<QORBaseUnknown> p5 = QORPLMObjectFactory::MakeReference("p5");
  EXPECT_EQ(m_service->GetAllVersions(p5.get(), out), S_OK);
  EXPECT_EQ(PhysicalIds(out), (Strings{"p4", "p5"}));

  struct Case {
    const char* id;
    HRESULT hr;
    bool answer;
  };
  for (const Case c : {Case{"p1", S_OK, true}, Case{"p3", S_OK, false}, Case{"p4", S_OK, true},
                       Case{"p9", E_NOTFOUND, false}}) {
    SCOPED_TRACE(c.id);
    // This starting value never reaches the service, since IsFirst sets it to true first. The
    // false expected for p3 and p9 is therefore written by the query.
    bool answer = false;
    EXPECT_EQ(IsFirst(QORPLMObjectFactory::MakeReference(c.id), answer), c.hr);
    EXPECT_EQ(answer, c.answer);
  }
  // An id that is not in the table, p9 here, is an ordinary outcome: it gives E_NOTFOUND but
  // leaves no trace.
  EXPECT_TRUE(Traces().empty());
}

// The stored versions are p2, whose ancestor is p1, and p3, whose ancestor is p2. p1 is named as
// an ancestor but has no row of its own, so no row qualifies as a first version and the query
// reports E_INVALIDARG with an empty list.
TEST_F(QueryTest, NoFirstVersionStored) {
  ASSERT_EQ(PopulateByReplay({"p2"}, R"({"graphs":[{"item":{"vid":"g1"},"versions":[)"
                                     R"({"id":"p2","ancestors":[{"id":"p1","semantic":"s"}]},)"
                                     R"({"id":"p3","ancestors":[{"id":"p2","semantic":"s"}]}]}]})"),
            S_OK);
  HRESULT hr = S_OK;
  EXPECT_TRUE(AllFirstVersions(&hr).empty());
  EXPECT_EQ(hr, E_INVALIDARG);
}

TEST_F(QueryTest, AnswersAreAppendedToWhatTheListHolds) {
  Populate();
  QOROmxArray<QORPLMID> out;
  (void)out.Append(QORAdpQueryPLMIDByPhysicalId(QORPLMID_Any()));
  QORPLMID_Any kept;
  ASSERT_EQ(kept.FromString("kept"), S_OK);
  (void)out.Append(QORAdpQueryPLMIDByPhysicalId(kept));
  EXPECT_EQ(m_service->GetAllVersions(QORUnicodeString("p5"), out), S_OK);
  EXPECT_EQ(m_service->GetAllFirstVersions(out), S_OK);
  // The two ids put in beforehand stay in front, then come p4 and p5 from the first call and p1
  // and p4 from the second. p4 stands twice because a query does not look for ids already in the
  // list.
  EXPECT_EQ(PhysicalIds(out), (Strings{"", "kept", "p4", "p5", "p1", "p4"}));
}

TEST_F(QueryTest, EmptyTable) {
  // Every query that tests the table fails there; by string the key lookup fails first.
  HRESULT hr = S_OK;
  EXPECT_TRUE(AllVersions("p1", &hr).empty());
  EXPECT_EQ(hr, E_NOTFOUND);
  // Checked before the other queries run, as they do leave traces.
  EXPECT_TRUE(Traces().empty());

  const QOROmxSR<QORBaseUnknown> p1 = QORPLMObjectFactory::MakeReference("p1");
  bool answer = true;
  EXPECT_EQ(IsFirst(p1, answer), E_FAIL);
  EXPECT_FALSE(answer);
  QOROmxArray<QORPLMID> out;
  EXPECT_EQ(m_service->GetAllVersions(p1.get(), out), E_FAIL);
  EXPECT_TRUE(AllFirstVersions(&hr).empty());
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_TRUE(FirstVersions({"p1"}, &hr).empty());
  EXPECT_EQ(hr, E_FAIL);
  // One trace for each of the four queries that reached the table test, in the order they were
  // called. The query by string adds none.
  EXPECT_EQ(Traces(), (Traced{{"QOREHvkModelVersionService::IsFirstVersion", kTableTest},
                              {"QOREHvkModelVersionService::GetAllVersions", kTableTest},
                              {"QOREHvkModelVersionService::GetAllFirstVersions", kTableTest},
                              {"QOREHvkModelVersionService::GetFirstVersions", kTableTest}}));
}

TEST_F(QueryTest, ArgumentChecks) {
  Populate();
  QOROmxArray<QORPLMID> out;
  // The pointer is typed so that overload resolution picks the GetAllVersions that takes an object
  // rather than the one that takes a string.
  QORBaseUnknown* const none = nullptr;
  bool answer = true;
  EXPECT_EQ(m_service->IsFirstVersion(none, answer), E_INVALIDARG);
  EXPECT_FALSE(answer);
  EXPECT_EQ(m_service->GetAllVersions(none, out), E_INVALIDARG);
  EXPECT_EQ(m_service->GetFirstVersions(QOROmxBaseVector(), out), E_INVALIDARG);
  // A null object and an empty list are refused without a trace, whereas the empty id string below
  // is refused with one.
  EXPECT_TRUE(Traces().empty());

  EXPECT_EQ(m_service->GetAllVersions(QORUnicodeString(), out), E_INVALIDARG);
  EXPECT_EQ(Traces(), (Traced{{"QOREHvkModelVersionService::GetAllVersions", "iusPhysicalID.IsEmpty()"}}));
  EXPECT_EQ(out.Size(), 0);
}

TEST_F(QueryTest, ObjectsThatCannotBeConverted) {
  Populate();
  const QOROmxSR<QORBaseUnknown> plain = QORPLMTestObjects::MakePlainObject();
  // The condition of the queries that take a single object: the conversion must succeed and yield
  // exactly one id. GetFirstVersions takes a list and asks for at least one, hence its different
  // text below.
  const char* const single = "(((HRESULT)(hr)) < 0) || (1 != listArrayPlmIdString.Size())";
  ExpectEveryObjectQueryFails(plain);
  const char* const convert = "QOREHvkModelVersionService::m_ConvertListofAllObjectsToPLMID";
  // Each failure is traced twice, first by the conversion that found it and then by the query that
  // called the conversion.
  EXPECT_EQ(Traces(),
            (Traced{{convert, "!qiPLMCompo"},
                    {"QOREHvkModelVersionService::IsFirstVersion", single},
                    {convert, "!qiPLMCompo"},
                    {"QOREHvkModelVersionService::GetAllVersions", single},
                    {convert, "!qiPLMCompo"},
                    {"QOREHvkModelVersionService::GetFirstVersions",
                     "(((HRESULT)(hr)) < 0) || (0 >= listArrayofPlmId.Size())"}}));
}

// An object whose interfaces cannot be asked for without memory: its conversion fails with
// the same trace whether it comes alone or in a list.
TEST_F(QueryTest, AConversionThatThrowsIsTracedAlone) {
  // Asking this object for an interface throws, so the conversion ends by exception instead of at
  // one of its traced checks. The queries must still return E_FAIL and let nothing escape to the
  // caller.
  class OutOfMemoryObject final : public QORBaseUnknown {
   public:
    HRESULT QueryInterface(const IID&, void**) override { throw std::bad_alloc(); }
  };
  Populate();
  const auto object = QOROmxSR<QORBaseUnknown>(new OutOfMemoryObject());
  ASSERT_TRUE(object);
  const char* const single = "(((HRESULT)(hr)) < 0) || (1 != listArrayPlmIdString.Size())";
  ExpectEveryObjectQueryFails(object);
  // Only the queries' own traces appear: the exception leaves the conversion without one, unlike
  // the plain object in the test above.
  EXPECT_EQ(Traces(), (Traced{{"QOREHvkModelVersionService::IsFirstVersion", single},
                              {"QOREHvkModelVersionService::GetAllVersions", single},
                              {"QOREHvkModelVersionService::GetFirstVersions",
                               "(((HRESULT)(hr)) < 0) || (0 >= listArrayofPlmId.Size())"}}));
}

TEST_F(QueryTest, TracesNameTheModuleFileAndTheLineOfEachFailure) {
  Populate();
  bool answer = true;
  EXPECT_EQ(IsFirst(QORPLMTestObjects::MakePlainObject(), answer), E_FAIL);
  QOROmxArray<QORPLMID> out;
  EXPECT_EQ(m_service->GetAllVersions(QORUnicodeString(), out), E_INVALIDARG);
  const std::vector<QORTrace> traces = QORESCTraceServices::Traces();
  // The plain object accounts for two traces, one from the conversion and one from IsFirstVersion,
  // and the empty string for the third. ASSERT stops here on any other number, since the line
  // comparison below would mean little.
  ASSERT_EQ(traces.size(), 3u);
  std::set<int> lines;
  for (const QORTrace& t : traces) {
    SCOPED_TRACE(t.condition);
    EXPECT_EQ(t.prefix, "");
    EXPECT_EQ(t.file, "QORHvkPLMServices/QORHvkWeb.m/src/QOREHvkModelVersionService");
    EXPECT_GT(t.line, 0);
    lines.insert(t.line);
  }
  // Three failures found in three places: three lines.
  EXPECT_EQ(lines.size(), traces.size());
}

TEST_F(QueryTest, FirstVersionsOfSeveralObjects) {
  Populate();
  // One answer for each object, even when objects share a graph or come twice: three objects of g1
  // give g1 three times.
  EXPECT_EQ(FirstVersions({"p2", "p3", "p2"}), (Strings{"g1", "g1", "g1"}));
  // One unknown object: nothing is appended.
  HRESULT hr = S_OK;
  // p2 alone would give g1, but p9 has no row, and the call fails as a whole before anything is
  // handed out. There is no trace, as with other ids that are not found.
  EXPECT_TRUE(FirstVersions({"p2", "p9"}, &hr).empty());
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_TRUE(Traces().empty());
}

TEST_F(QueryTest, StoredCellsThatCannotAnswer) {
  // A graph id with a blank is no physical id; empty cells fail their queries.
  ASSERT_EQ(PopulateByReplay({"a1"}, R"({"graphs":[)"
                                     R"({"item":{"vid":"g1"},"versions":[{"id":"a1"}]},)"
                                     R"({"item":{"vid":"bad id"},"versions":[{"id":"b1"}]},)"
                                     R"({"item":{"vid":""},"versions":[{"id":"c1"}]},)"
                                     R"({"item":{"vid":"g4"},"versions":[{"id":"d1","ancestors":[{"id":"","semantic":"s"}]}]}]})"),
            S_OK);
  QOROmxArray<QORPLMID> out;
  EXPECT_EQ(m_service->GetFirstVersions(References({"a1", "b1", "a1"}), out), E_FAIL);
  // The answer for a1 was appended before b1 failed and stays in the list; the second a1 gets
  // none. So a failure over a stored graph id can leave part of an answer behind, while an unknown
  // object leaves nothing.
  EXPECT_EQ(PhysicalIds(out), (Strings{"g1"}));

  HRESULT hr = S_OK;
  EXPECT_TRUE(AllVersions("c1", &hr).empty());
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_TRUE(FirstVersions({"c1"}, &hr).empty());
  EXPECT_EQ(hr, E_FAIL);
  bool answer = true;
  // d1 does have an ancestor entry, but one without a usable id, so it counts neither as a first
  // version nor as a later one: the query fails, and the answer must still be set to false.
  EXPECT_EQ(IsFirst(QORPLMObjectFactory::MakeReference("d1"), answer), E_FAIL);
  EXPECT_FALSE(answer);
}

TEST_F(QueryTest, EmptyStoredIdIsTraced) {
  ASSERT_EQ(PopulateByReplay({"a1"}, R"({"graphs":[{"item":{"vid":"g1"},"versions":[{"id":"a1"},{"id":""}]}]})"),
            S_OK);
  // PopulateByReplay is not followed by a clearing of its own here, so this drops whatever the
  // filling traced before the exact comparison below.
  QORESCTraceServices::ClearTraces();
  HRESULT hr = S_OK;
  // a1 is a valid first version, yet it is not returned: one unusable id among the rows spoils the
  // whole answer.
  EXPECT_TRUE(AllFirstVersions(&hr).empty());
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_TRUE(AllVersions("a1", &hr).empty());
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_EQ(Traces(), (Traced{{"QOREHvkModelVersionService::GetAllFirstVersions", "rootPLMID.IsEmpty()"},
                              {"QOREHvkModelVersionService::GetAllVersions", "rootPLMID.IsEmpty()"}}));
}

// Objects that count their references, lending or not: every query leaves the count of the
// object as it found it, a lending reference is never counted, and an object the caller lets go
// right after the call is freed.
TEST_F(QueryTest, QueriesLeaveTheObjectsCountAsTheyFoundIt) {
  Populate();
  struct Case {
    const char* name;
    Shape shape;
    bool lends;
    // Whether the conversion may take references at all.
    bool counts;
  };
  const Case cases[] = {
      {"lending reference", Shape::kReference, true, false},
      {"reference that does not lend", Shape::kReference, false, true},
      // The occurrence's link hands out its reference with a count.
      {"lending occurrence", Shape::kOccurrence, true, true},
      {"occurrence that does not lend", Shape::kOccurrence, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before the object exists, so that coming back to this number at the end of the round
    // proves the object was freed.
    const long live = QORBaseUnknown::LiveCount();
    QORPLMReferenceCounts counts;
    QOROmxSR<QORBaseUnknown> object = QORPLMTestObjects::MakeCountedObject(c.shape, "p1", c.lends, counts);
    ASSERT_TRUE(object);
    // The caller's list holds the object as the caller does.
    QOROmxBaseVector objects;
    (void)objects._Append(object.get());
    // Zeroed after the object is made and put in the list, so that from here on the counts show
    // just what the queries take and give back.
    counts = {};
    bool answer = false;
    EXPECT_EQ(IsFirst(object, answer), S_OK);
    EXPECT_TRUE(answer);
    QOROmxArray<QORPLMID> out;
    EXPECT_EQ(m_service->GetAllVersions(object.get(), out), S_OK);
    EXPECT_EQ(m_service->GetFirstVersions(objects, out), S_OK);
    // Both queries append to the same array: p1, p2 and p3 are the versions of the graph, g1 the
    // graph id from GetFirstVersions.
    EXPECT_EQ(PhysicalIds(out), (Strings{"p1", "p2", "p3", "g1"}));
    EXPECT_EQ(counts.addRefs, counts.releases);
    // Equal counts would also hold for a reference taken and given back. Where the conversion has
    // no need to take one, even such a pair is a failure.
    if (!c.counts) {
      EXPECT_EQ(counts.addRefs, 0);
    }
    // The list and the caller let go in turn. Were the service still holding the object, the live
    // count would stay above its starting value. The counts were compared earlier, before these
    // releases could upset them.
    objects = QOROmxBaseVector();
    object.Reset();
    EXPECT_EQ(QORBaseUnknown::LiveCount(), live);
  }
  EXPECT_TRUE(Traces().empty());
}

// Ids copied out of objects that cannot lend them stay valid for the whole list.
TEST_F(QueryTest, AListOfObjectsThatLendOrNot) {
  Populate();
  QORPLMReferenceCounts counts;
  const QOROmxSR<QORBaseUnknown> objects[] = {
      QORPLMTestObjects::MakeCountedObject(Shape::kReference, "p5", false, counts),
      QORPLMTestObjects::MakeCountedObject(Shape::kOccurrence, "p2", false, counts),
      QORPLMTestObjects::MakeCountedObject(Shape::kReference, "p4", true, counts),
      QORPLMTestObjects::MakeCountedObject(Shape::kOccurrence, "p3", true, counts),
      QORPLMTestObjects::MakeCountedObject(Shape::kReference, "p1", false, counts),
  };
  QOROmxBaseVector list;
  for (const QOROmxSR<QORBaseUnknown>& object : objects) (void)list._Append(object.get());
  // The five objects share one set of counts, so a reference leaked by one shows in the total,
  // though not which object it was.
  counts = {};
  QOROmxArray<QORPLMID> out;
  EXPECT_EQ(m_service->GetFirstVersions(list, out), S_OK);
  // The answers follow the order of the list, whatever the kind of object: p5 and p4 give g2,
  // while p2, p3 and p1 give g1.
  EXPECT_EQ(PhysicalIds(out), (Strings{"g2", "g1", "g2", "g1", "g1"}));
  // Filling the table from objects goes through a conversion as well, so the balance checked below
  // covers both calls.
  EXPECT_EQ(m_service->PopulateModelVersionInfo(list), S_OK);
  EXPECT_EQ(counts.addRefs, counts.releases);
  EXPECT_TRUE(Traces().empty());
}

// Objects broken at one step of their conversion, lending or not, alone and in the middle of a
// list: each fails at its step with its trace, and gives back every reference it took.
TEST_F(QueryTest, ObjectsBrokenAtEachStepFailThere) {
  Populate();
  struct Case {
    const char* name;
    Shape shape;
    const char* id;
    const char* condition;
  };
  // The condition names the check that must stop each object. Several checks share the same text,
  // so a matching condition alone does not always tell which of them failed.
  const Case cases[] = {
      {"neither reference, occurrence nor instance", Shape::kPlain, "p1", "!qiPLMCompo"},
      {"reference without component", Shape::kReferenceWithoutComponent, "p1", "!qiPLMCompo"},
      {"component without identificator", Shape::kComponentWithoutIdentificator, "p1",
       "(((HRESULT)(hr)) < 0) || !srAdpID"},
      {"identificator that fails", Shape::kFailingIdentificator, "p1", "(((HRESULT)(hr)) < 0)"},
      {"empty physical id", Shape::kReference, "", "usPlmId.IsEmpty()"},
      {"physical id with a blank", Shape::kReference, "p 1", "(((HRESULT)(hr)) < 0)"},
      {"physical id with a control character", Shape::kReference, "p\x01", "(((HRESULT)(hr)) < 0)"},
  };
  const char* const convert = "QOREHvkModelVersionService::m_ConvertListofAllObjectsToPLMID";
  const char* const single = "(((HRESULT)(hr)) < 0) || (1 != listArrayPlmIdString.Size())";
  const char* const list = "(((HRESULT)(hr)) < 0) || (0 >= listArrayofPlmId.Size())";
  const QOROmxSR<QORBaseUnknown> p1 = QORPLMObjectFactory::MakeReference("p1");
  const QOROmxSR<QORBaseUnknown> p4 = QORPLMObjectFactory::MakeReference("p4");
  for (const bool lends : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (lends ? ", lending" : ", not lending"));
      // Each round compares the complete trace list, so those of the round before must go first.
      QORESCTraceServices::ClearTraces();
      QORPLMReferenceCounts counts;
      const QOROmxSR<QORBaseUnknown> object =
          QORPLMTestObjects::MakeCountedObject(c.shape, c.id, lends, counts);
      ASSERT_TRUE(object);
      counts = {};
      ExpectEveryObjectQueryFails(object);
      QOROmxBaseVector objects;
      // The broken object stands between two good ones. p1 is converted before it, but the failure
      // must still leave the output empty.
      for (QORBaseUnknown* item : {p1.get(), object.get(), p4.get()}) (void)objects._Append(item);
      QOROmxArray<QORPLMID> out;
      EXPECT_EQ(m_service->GetFirstVersions(objects, out), E_FAIL);
      EXPECT_EQ(out.Size(), 0);
      // This list was filled after the counts were zeroed, so the reference it holds on the object
      // would spoil the comparison of the counts below. It has to be dropped first.
      objects = QOROmxBaseVector();
      // Eight traces: two for each of the three queries on the object alone, and two more for the
      // list of three. The good neighbours add none.
      EXPECT_EQ(Traces(), (Traced{{convert, c.condition},
                                  {"QOREHvkModelVersionService::IsFirstVersion", single},
                                  {convert, c.condition},
                                  {"QOREHvkModelVersionService::GetAllVersions", single},
                                  {convert, c.condition},
                                  {"QOREHvkModelVersionService::GetFirstVersions", list},
                                  {convert, c.condition},
                                  {"QOREHvkModelVersionService::GetFirstVersions", list}}));
      EXPECT_EQ(counts.addRefs, counts.releases);
    }
  }
}

TEST_F(QueryTest, AVersionAloneInItsGraph) {
  // The smallest graph there is: a single row without an ancestor, which is both the version asked
  // for and the whole answer.
  ASSERT_EQ(PopulateByReplay({"s1"}, R"({"graphs":[{"item":{"vid":"gs"},"versions":[{"id":"s1"}]}]})"), S_OK);
  EXPECT_EQ(AllVersions("s1"), (Strings{"s1"}));
}

}  // namespace

// Allocation failure, torture style: each main scenario is run once to count its component
// allocations, then once more for every k, with the k-th allocation made to fail. Every
// run must end with a result code, leave no component alive and, when it claims success,
// have done its whole work. The heap gets the same treatment: there the k-th allocation
// throws std::bad_alloc, which must come back as a result code, never as an exception, and
// a run that fails must leave the rows stored before it as they were.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "HeapFailure.h"
#include "QORAllocationHooks.h"
#include "QORIHvkWebManager.h"
#include "QORObjectModel.h"
#include "QOROmxSR.h"
#include "QORPLMID.h"
#include "QORPLMObjectFactory.h"
#include "Replay.h"
#include "VersionServiceFixture.h"

namespace {

using Names = std::vector<std::string>;

struct Scenario {
  const char* name;
  // What a run does; its allocations are the ones made to fail.
  std::function<HRESULT()> run;
  // What a run that answered S_OK must have produced.
  std::function<void()> checkSuccess;
  // Drops what a run made.
  std::function<void()> cleanup = [] {};
};

class AllocationTortureTest : public VersionServiceTest {
 protected:
  void TearDown() override {
    QORAllocationHooks::FailAllocationNumber(0);
    HeapFailure::FailNumber(0);
    m_made.Reset();
    VersionServiceTest::TearDown();
  }

  // The thread's web manager is kept between requests: dropping it makes its creation
  // part of every run.
  static void Fresh() { QORHvkReleaseThreadWebManager(); }

  HRESULT CreateService() { return QORCreateComponent("QOREHvkModelVersionService", m_made); }

  // The service made by the run answers as the suite server's graphs say.
  void ExpectPopulated() {
    QOROmxArray<QORPLMID> first;
    ASSERT_EQ(m_made->GetAllFirstVersions(first), S_OK);
    EXPECT_EQ(PhysicalIds(first), (Names{"p1", "p4"}));
    QOROmxArray<QORPLMID> all;
    ASSERT_EQ(m_made->GetAllVersions(QORUnicodeString("p5"), all), S_OK);
    EXPECT_EQ(PhysicalIds(all), (Names{"p4", "p5"}));
  }

  void Torture(const Scenario& s) {
    SCOPED_TRACE(s.name);
    // Once to make what is made once per process, once to count.
    Fresh();
    (void)s.run();
    s.cleanup();
    Fresh();
    const long before = QORAllocationHooks::AllocationCount();
    ASSERT_EQ(s.run(), S_OK);
    const long count = QORAllocationHooks::AllocationCount() - before;
    s.checkSuccess();
    s.cleanup();
    RecordProperty(s.name, std::to_string(count));

    int failed = 0;
    for (long k = 1; k <= count; ++k) {
      SCOPED_TRACE("allocation " + std::to_string(k) + " of " + std::to_string(count));
      Fresh();
      const long live = QORBaseUnknown::LiveCount();
      QORAllocationHooks::FailAllocationNumber(k);
      const HRESULT hr = s.run();
      QORAllocationHooks::FailAllocationNumber(0);
      if (hr == S_OK) s.checkSuccess();
      if (FAILED(hr)) ++failed;
      s.cleanup();
      Fresh();
      EXPECT_EQ(QORBaseUnknown::LiveCount(), live);
    }
    // The hook bit: some allocation of every scenario that makes any is one it cannot do without.
    if (count > 0) {
      EXPECT_GT(failed, 0);
    }
  }

  // Switches the web manager to replay `kAnswerForP2AndP4` for the request of p2 and p4.
  void ReplayTheAnswer() {
    WriteSimulatorFile({"p2", "p4"}, kAnswerForP2AndP4);
    m_replay.emplace(m_replayDir.Path());
  }

  struct HeapScenario {
    const char* name;
    // Makes what a run starts from, with the heap working.
    std::function<void()> prepare;
    std::function<HRESULT()> run;
    // Checks what a run left, with the heap working again.
    std::function<void(HRESULT)> check;
  };

  void HeapTorture(const HeapScenario& s) {
    SCOPED_TRACE(s.name);
    s.prepare();
    Fresh();
    const long before = HeapFailure::Count();
    ASSERT_EQ(s.run(), S_OK);
    const long count = HeapFailure::Count() - before;
    s.check(S_OK);
    RecordProperty(s.name, std::to_string(count));

    int failed = 0;
    for (long k = 1; k <= count; ++k) {
      SCOPED_TRACE("heap allocation " + std::to_string(k) + " of " + std::to_string(count));
      s.prepare();
      Fresh();
      const long live = QORBaseUnknown::LiveCount();
      HeapFailure::FailNumber(k);
      const HRESULT hr = s.run();
      HeapFailure::FailNumber(0);
      s.check(hr);
      if (FAILED(hr)) ++failed;
      Fresh();
      EXPECT_EQ(QORBaseUnknown::LiveCount(), live);
    }
    EXPECT_GT(failed, 0);
  }

  // The graph of `id` as `service` answers it.
  static Names GraphOf(QORIHvkModelVersionService& service, const char* id) {
    QOROmxArray<QORPLMID> out;
    const HRESULT hr = service.GetAllVersions(QORUnicodeString(id), out);
    return SUCCEEDED(hr) ? PhysicalIds(out) : Names{};
  }

  QOROmxSR<QORIHvkModelVersionService> m_made;
  std::optional<ScopedReplay> m_replay;
};

TEST_F(AllocationTortureTest, CreatingBothComponents) {
  QOROmxSR<QORIHvkWebManager> webManager;
  Torture({"create both components",
           [&] {
             const HRESULT hr = CreateService();
             if (FAILED(hr)) return hr;
             return QORCreateComponent("QOREHvkWebManager", webManager);
           },
           [&] {
             ASSERT_TRUE(m_made && webManager);
             EXPECT_EQ(webManager->ReservedOperation1(), E_NOTIMPL);
             // A service whose table could not be made says so, and only that.
             const HRESULT cleared = m_made->ClearAllModelVersionServiceData();
             EXPECT_TRUE(cleared == S_OK || cleared == E_FAIL);
           },
           [&] {
             m_made.Reset();
             webManager.Reset();
           }});
}

TEST_F(AllocationTortureTest, PopulatingThroughTheServer) {
  Torture({"populate through the mock server",
           [&] {
             const HRESULT hr = CreateService();
             if (FAILED(hr)) return hr;
             return m_made->PopulateModelVersionInfo(References({"p2", "p4"}));
           },
           [&] { ExpectPopulated(); }, [&] { m_made.Reset(); }});
}

TEST_F(AllocationTortureTest, PopulatingByReplay) {
  ReplayTheAnswer();
  Torture({"populate by replay",
           [&] {
             const HRESULT hr = CreateService();
             if (FAILED(hr)) return hr;
             return m_made->PopulateModelVersionInfo(Ids({"p2", "p4"}));
           },
           [&] { ExpectPopulated(); }, [&] { m_made.Reset(); }});
}

TEST_F(AllocationTortureTest, EachQuery) {
  ReplayTheAnswer();
  ASSERT_EQ(m_service->PopulateModelVersionInfo(Ids({"p2", "p4"})), S_OK);
  // Each query with the objects a caller would make for it.
  QOROmxArray<QORPLMID> out;
  bool isFirst = false;
  // Asks `query` about a new object for `id`; the allocator may not give one.
  const auto aboutObject = [](const char* id, const std::function<HRESULT(QORBaseUnknown* const&)>& query) {
    const QOROmxSR<QORBaseUnknown> made = QORPLMObjectFactory::MakeReference(id);
    if (!made) return E_OUTOFMEMORY;
    QORBaseUnknown* const raw = made.get();
    return query(raw);
  };
  const auto expect = [&](Names ids) { return [&out, ids] { EXPECT_EQ(PhysicalIds(out), ids); }; };
  const auto clear = [&] {
    out.RemoveAll();
    isFirst = false;
  };
  const Scenario queries[] = {
      {"GetAllFirstVersions", [&] { return m_service->GetAllFirstVersions(out); }, expect({"p1", "p4"}), clear},
      {"GetAllVersions of a physical id", [&] { return m_service->GetAllVersions(QORUnicodeString("p2"), out); },
       expect({"p1", "p2", "p3"}), clear},
      {"GetAllVersions of an object",
       [&] { return aboutObject("p5", [&](QORBaseUnknown* const& o) { return m_service->GetAllVersions(o, out); }); },
       expect({"p4", "p5"}), clear},
      {"GetFirstVersions", [&] { return m_service->GetFirstVersions(References({"p3", "p5"}), out); },
       expect({"g1", "g2"}), clear},
      {"IsFirstVersion",
       [&] { return aboutObject("p4", [&](QORBaseUnknown* const& o) { return m_service->IsFirstVersion(o, isFirst); }); },
       [&] { EXPECT_TRUE(isFirst); }, clear},
  };
  for (const Scenario& query : queries) Torture(query);
}

TEST_F(AllocationTortureTest, PopulatingByReplayWhenTheHeapFails) {
  ReplayTheAnswer();
  const QOROmxArray<QORUnicodeString> ids = Ids({"p2", "p4"});
  HeapTorture({"populate by replay, the heap failing",
               [&] {
                 // A service that holds q2's row, stored before, and a file for p2 and p4.
                 ASSERT_EQ(CreateService(), S_OK);
                 WriteSimulatorFile({"q2"}, R"({"graphs":[{"item":{"vid":"gq"},"versions":[)"
                                      R"({"id":"q2","ancestors":[{"id":"q1","semantic":"S"}]}]}]})");
                 ASSERT_EQ(m_made->PopulateModelVersionInfo(Ids({"q2"})), S_OK);
                 WriteSimulatorFile({"p2", "p4"}, kAnswerForP2AndP4);
               },
               [&] { return m_made->PopulateModelVersionInfo(ids); },
               [&](HRESULT hr) {
                 EXPECT_EQ(GraphOf(*m_made, "q2"), Names{"q2"});
                 if (hr != S_OK) {
                   EXPECT_EQ(hr, E_FAIL);
                   return;
                 }
                 ExpectPopulated();
               }});
  m_made.Reset();
}

TEST_F(AllocationTortureTest, PopulatingThroughTheServerWhenTheHeapFails) {
  const QOROmxArray<QORUnicodeString> ids = Ids({"p2"});
  HeapTorture({"populate through the mock server, the heap failing",
               [&] {
                 ASSERT_EQ(CreateService(), S_OK);
                 ASSERT_EQ(m_made->PopulateModelVersionInfo(Ids({"p4"})), S_OK);
               },
               [&] { return m_made->PopulateModelVersionInfo(ids); },
               [&](HRESULT hr) {
                 EXPECT_EQ(GraphOf(*m_made, "p5"), (Names{"p4", "p5"}));
                 if (hr != S_OK) {
                   EXPECT_EQ(hr, E_FAIL);
                   return;
                 }
                 EXPECT_EQ(GraphOf(*m_made, "p2"), (Names{"p1", "p2", "p3"}));
               }});
  m_made.Reset();
}

TEST_F(AllocationTortureTest, EachQueryWhenTheHeapFails) {
  ReplayTheAnswer();
  ASSERT_EQ(m_service->PopulateModelVersionInfo(Ids({"p2", "p4"})), S_OK);
  // IsFirstVersion needs no heap: it has nothing to fail here.
  QOROmxArray<QORPLMID> out;
  const QOROmxSR<QORBaseUnknown> p5 = QORPLMObjectFactory::MakeReference("p5");
  QORBaseUnknown* const p5Object = p5.get();
  const QOROmxBaseVector p3AndP5 = References({"p3", "p5"});
  // The answer's array anew, so that every run makes its storage.
  const auto clear = [&] { out = QOROmxArray<QORPLMID>(); };
  // A query fails as its failed step does, and the table answers as before.
  const auto failedCleanly = [&](HRESULT hr) {
    EXPECT_TRUE(hr == S_OK || hr == E_FAIL || hr == E_OUTOFMEMORY) << hr;
    EXPECT_EQ(GraphOf(*m_service, "p2"), (Names{"p1", "p2", "p3"}));
  };
  const auto expect = [&](Names ids) {
    return [&, ids](HRESULT hr) {
      if (hr == S_OK) {
        EXPECT_EQ(PhysicalIds(out), ids);
      }
      failedCleanly(hr);
    };
  };
  const HeapScenario queries[] = {
      {"GetAllFirstVersions", clear, [&] { return m_service->GetAllFirstVersions(out); }, expect({"p1", "p4"})},
      {"GetAllVersions of a physical id", clear,
       [&] { return m_service->GetAllVersions(QORUnicodeString("p2"), out); }, expect({"p1", "p2", "p3"})},
      {"GetAllVersions of an object", clear, [&] { return m_service->GetAllVersions(p5Object, out); },
       expect({"p4", "p5"})},
      {"GetFirstVersions", clear, [&] { return m_service->GetFirstVersions(p3AndP5, out); }, expect({"g1", "g2"})},
  };
  for (const HeapScenario& query : queries) HeapTorture(query);
}

// A query whose table walk cannot be made (its value index is made by the first walk over
// that column, so each run starts from a new service) fails with its trace, never answering
// "nothing found"; only the final conversion fails untraced, as every conversion of ids does.
TEST_F(AllocationTortureTest, QueriesWhoseWalkRunsOutOfMemoryFailWithTheirTrace) {
  ReplayTheAnswer();
  QOROmxArray<QORPLMID> out;
  struct Case {
    const char* name;
    const char* function;
    std::function<HRESULT()> run;
    Names ids;
  };
  const Case cases[] = {
      {"GetAllFirstVersions", "QOREHvkModelVersionService::GetAllFirstVersions",
       [&] { return m_made->GetAllFirstVersions(out); }, {"p1", "p4"}},
      {"GetAllVersions of a physical id", "QOREHvkModelVersionService::GetAllVersions",
       [&] { return m_made->GetAllVersions(QORUnicodeString("p2"), out); }, {"p1", "p2", "p3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto prepare = [&] {
      out = QOROmxArray<QORPLMID>();
      ASSERT_EQ(CreateService(), S_OK);
      ASSERT_EQ(m_made->PopulateModelVersionInfo(Ids({"p2", "p4"})), S_OK);
    };
    prepare();
    const long before = HeapFailure::Count();
    ASSERT_EQ(c.run(), S_OK);
    const long count = HeapFailure::Count() - before;
    int traced = 0;
    for (long k = 1; k <= count; ++k) {
      SCOPED_TRACE("heap allocation " + std::to_string(k) + " of " + std::to_string(count));
      prepare();
      QORESCTraceServices::ClearTraces();
      HeapFailure::FailNumber(k);
      const HRESULT hr = c.run();
      HeapFailure::FailNumber(0);
      if (hr == S_OK) {
        EXPECT_EQ(PhysicalIds(out), c.ids);
        continue;
      }
      EXPECT_EQ(hr, E_FAIL);
      EXPECT_EQ(out.Size(), 0);
      const auto traces = Traces();
      if (traces.empty()) continue;
      ++traced;
      EXPECT_EQ(traces.back(), std::make_pair(std::string(c.function), std::string("(((HRESULT)(hr)) < 0)")));
    }
    EXPECT_GT(traced, 0);
    m_made.Reset();
  }
}

}  // namespace

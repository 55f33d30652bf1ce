// Allocation failure, torture style: each main scenario is run once to count its component
// allocations, then once more for every k, with the k-th allocation made to fail. Every
// run must end with a result code, leave no component alive and, when it claims success,
// have done its whole work.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// The suite server's answer for p2 and p4.
const char* const kAnswer =
    R"({"graphs":[{"item":{"vid":"g1"},"versions":[{"id":"p1"},{"id":"p2","ancestors":[{"id":"p1","semantic":"S1"}]},)"
    R"({"id":"p3","ancestors":[{"id":"p2","semantic":"S2"}]}]},)"
    R"({"item":{"vid":"g2"},"versions":[{"id":"p4"},{"id":"p5","ancestors":[{"id":"p4","semantic":"S4"}]}]}]})";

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

  // Switches the web manager to replay `kAnswer` for the request of p2 and p4.
  void ReplayTheAnswer() {
    WriteReplayFile(m_replayDir.Path(), {RequestBody({"p2", "p4"}), "200", "OK", kAnswer});
    m_replay.emplace(m_replayDir.Path());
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

}  // namespace

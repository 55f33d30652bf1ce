// Population under a real limit of memory. Each case runs in a child process whose address
// space is limited (RLIMIT_AS) to a little more than it maps, so that one step of the
// population finds no memory. The population must answer that step's code and trace it, and
// the rows stored before must stay; without that the process would end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "HresultText.h"
#include "QORHttpSessionTesting.h"
#include "QORHvkWireFormat.h"
#include "Replay.h"
#include "Sanitizers.h"
#include "VersionServiceFixture.h"

namespace {

constexpr std::size_t kMB = std::size_t{1} << 20;
const char* const kFromWeb = "QOREHvkModelVersionService::m_PopulateAllObjectFromWeb";
const char* const kHrFailed = "(((HRESULT)(hr)) < 0)";

// `count` distinct physical ids of 40 bytes each.
QOROmxArray<QORUnicodeString> ManyIds(int count) {
  QOROmxArray<QORUnicodeString> ids;
  ids.Reserve(count);
  char id[41];
  for (int i = 0; i < count; ++i) {
    std::snprintf(id, sizeof id, "%040d", i);
    (void)ids.Append(QORUnicodeString(id));
  }
  return ids;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : " ") + text;
  return joined;
}

class MemoryLimitTest : public VersionServiceTest {
 protected:
  void TearDown() override {
    m_replay.reset();
    Server().ClearFault();
    VersionServiceTest::TearDown();
  }

  std::optional<ScopedReplay> m_replay;
};

TEST_F(MemoryLimitTest, AStepThatFindsNoMemoryFailsAndTheTableStays) {
  if (kUnderSanitizer) {
    GTEST_SKIP() << "sanitizers reserve terabytes of address space: a limit on it stops them, not the code";
  }
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<QOROmxArray<QORUnicodeString>()> ids;
    // Address space the child may map beyond what it maps when the population starts.
    std::size_t room;
    // Requests that reach the server: none when the failed step comes before the exchange.
    size_t posts;
  };
  const auto p1 = [] { return Ids({"p1"}); };
  const Case cases[] = {
      {"an answer that arrives whole but cannot be parsed",
       [] { Server().SetFault(mockplm::Fault::PaddedAnswer(static_cast<int>(64 * kMB))); },
       p1, 96 * kMB, 1},
      {"a simulator file too large for the memory left",
       [&] {
         const std::string path = m_replayDir.Write(qorwire::SimulatorFileName(), "");
         ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(512 * kMB)), 0);
         m_replay.emplace(m_replayDir.Path());
       },
       p1, 128 * kMB, 0},
      {"a request body too large for the memory left", [] {}, [] { return ManyIds(2000000); }, 64 * kMB, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(m_service->ClearAllModelVersionServiceData(), S_OK);
    ASSERT_EQ(m_service->PopulateModelVersionInfo(Ids({"p4"})), S_OK);
    Server().ClearRequests();
    c.arrange();
    const ChildOutcome got = RunInChild(
        [&]() -> std::string {
          // The parent's connections stay the parent's.
          QORHttpSessionTesting::ResetSession();
          const QOROmxArray<QORUnicodeString> ids = c.ids();
          QORESCTraceServices::ClearTraces();
          if (!LimitAddressSpace(c.room)) return "no memory limit";
          std::string report = HresultText(m_service->PopulateModelVersionInfo(ids));
          for (const auto& [function, condition] : Traces()) report += ", " + function + ": " + condition;
          return report + ", p5's graph " + Joined(AllVersions("p5"));
        },
        std::chrono::seconds(60));
    EXPECT_EQ(got.Describe(), std::string("0x80004005, ") + kFromWeb + ": " + kHrFailed + ", p5's graph p4 p5");
    EXPECT_EQ(Posts().size(), c.posts);
    m_replay.reset();
    Server().ClearFault();
  }
}

}  // namespace

// A server and a network that break the exchange on purpose, one case per way of breaking
// it. Each population must end with a clear code within its time bound, and the version
// table must hold only the rows of answers that were read whole: the rows of g2, stored
// before every case, and those of the case's answer when it arrived complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "ClosedPort.h"
#include "QORHttpSessionTesting.h"
#include "QORHttpSettings.h"
#include "QORHvkWireFormat.h"
#include "VersionServiceFixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using Names = std::vector<std::string>;

// An answer of at least `bytes` bytes: graphs "bigN" of 100 versions "bigNvM", each after
// the one before it.
struct LargeAnswer {
  std::string json;
  Names firstVersions;
  Names graph7;
};

LargeAnswer MakeLargeAnswer(std::size_t bytes) {
  constexpr int kVersions = 100;
  LargeAnswer answer;
  answer.json = R"({"graphs":[)";
  for (int g = 0; answer.json.size() < bytes; ++g) {
    const std::string vid = "big" + std::to_string(g);
    answer.json += (g ? "," : "") + std::string(R"({"item":{"vid":")") + vid + R"("},"versions":[)";
    for (int v = 0; v < kVersions; ++v) {
      const std::string id = vid + "v" + std::to_string(v);
      answer.json += (v ? "," : "") + std::string(R"({"id":")") + id + '"';
      if (v > 0) answer.json += R"(,"ancestors":[{"id":")" + vid + "v" + std::to_string(v - 1) + R"(","semantic":"s"}])";
      answer.json += '}';
      if (g == 7) answer.graph7.push_back(id);
    }
    answer.json += "]}";
    answer.firstVersions.push_back(vid + "v0");
  }
  answer.json += "]}";
  return answer;
}

Names Sorted(Names ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

class FaultInjectionTest : public VersionServiceTest {
 protected:
  void SetUp() override {
    VersionServiceTest::SetUp();
    // Nothing may hang for long, whatever the case.
    m_bounded.totalTimeoutMs = 15000;
    QORHttpSettings::Set(m_bounded);
  }
  void TearDown() override {
    QORHttpSettings::Set(m_savedSettings);
    VersionServiceTest::TearDown();
  }

  // An arrangement that gives the server `fault`.
  static std::function<void()> Serve(mockplm::Fault fault) {
    return [fault = std::move(fault)] { Server().SetFault(fault); };
  }
  // An arrangement under which the server answers exactly `body`, with status 200.
  static std::function<void()> Answer(const std::string& body) {
    return Serve(mockplm::Fault::ForcedStatus(200, body));
  }
  static void PointPLM1At(const std::string& port) {
    ForgetConnections();
    ConnectionParams params = Params();
    params.port = port;
    RegisterPLM1(params);
  }

  const QORHttpSettings m_savedSettings = QORHttpSettings::Get();
  QORHttpSettings m_bounded = m_savedSettings;
};

TEST_F(FaultInjectionTest, EveryFaultEndsCleanlyAndLeavesOnlyWholeAnswers) {
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  struct Case {
    const char* name;
    std::function<void()> arrange;
    HRESULT expected;
    // Besides g2's first version p4: the first versions stored from the case's answer.
    Names firstVersions;
    // A version of the answer and its whole graph; an empty graph means it is not stored.
    std::string probe;
    Names probeGraph;
    // When the population must have ended: not before, and before.
    milliseconds notBefore;
    milliseconds within;
    std::function<void()> verify = [] {};
  };
  const LargeAnswer large = MakeLargeAnswer(20u << 20);
  const std::string nested = R"({"graphs":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  const std::string invalidUtf8 = "{\"graphs\":[{\"item\":{\"vid\":\"g9\"},\"versions\":[{\"id\":\"q\xff\xfe\"}]}]}";
  const milliseconds dripTimeout{1500};
  long connectionsBefore = 0;
  const ClosedPort closed;

  const Case cases[] = {
      {"connection refused", [&] { PointPLM1At(std::to_string(closed.Number())); }, E_FAIL, {}, "p1", {},
       milliseconds(0), seconds(5)},
      {"reset in the middle of the body", Serve(mockplm::Fault::ResetMidBody()), E_FAIL, {},
       "p1", {}, milliseconds(0), seconds(5)},
      {"chunked body cut short", Serve(mockplm::Fault::ChunkedCutShort()), E_FAIL, {}, "p1", {},
       milliseconds(0), seconds(5)},
      {"one byte a second past the total timeout",
       [&] {
         QORHttpSettings quick = m_bounded;
         quick.totalTimeoutMs = dripTimeout.count();
         QORHttpSettings::Set(quick);
         Serve(mockplm::Fault::Drip(1))();
       },
       E_FAIL, {}, "p1", {}, dripTimeout - milliseconds(100), dripTimeout + seconds(3)},
      {"an answer of 20 MB", Answer(large.json), S_OK, large.firstVersions, "big7v42", large.graph7,
       milliseconds(0), seconds(60)},
      {"JSON nested 100,000 levels deep", Answer(nested), E_FAIL, {}, "p1", {}, milliseconds(0), seconds(10)},
      {"invalid UTF-8", Answer(invalidUtf8), E_FAIL, {}, "g9", {}, milliseconds(0), seconds(5)},
      {"a CSRF answer that is not JSON",
       Serve(mockplm::Fault::RawCsrfBody("<html>Maintenance</html>")), E_FAIL, {}, "p1", {},
       milliseconds(0), seconds(5),
       [] {
         // The token is empty, the POST still goes, and the server refuses it.
         const auto posts = Posts();
         ASSERT_EQ(posts.size(), 1u);
         EXPECT_EQ(posts[0].Header(qorwire::kCsrfTokenHeader), "");
       }},
      {"the server closes between the CSRF GET and the POST",
       [&] {
         Serve(mockplm::Fault::CloseAfterCsrf())();
         connectionsBefore = QORHttpSessionTesting::ConnectionsOpened();
       },
       S_OK, {"p1"}, "p2", {"p1", "p2", "p3"}, milliseconds(0), seconds(5),
       [&] {
         // The client finds the connection gone and opens a new one for the POST.
         EXPECT_EQ(QORHttpSessionTesting::ConnectionsOpened() - connectionsBefore, 1);
         EXPECT_EQ(Posts().size(), 1u);
       }},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetConnections();
    RegisterPLM1(Params());
    Server().ClearFault();
    ASSERT_EQ(m_service->ClearAllModelVersionServiceData(), S_OK);
    ASSERT_EQ(m_service->PopulateModelVersionInfo(Ids({"p4"})), S_OK);
    Server().ClearRequests();

    c.arrange();
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(m_service->PopulateModelVersionInfo(Ids({"p1"})), c.expected);
    const Clock::duration took = Clock::now() - start;
    EXPECT_GE(took, c.notBefore);
    EXPECT_LT(took, c.within);
    QORHttpSettings::Set(m_bounded);
    c.verify();

    Names first = c.firstVersions;
    first.push_back("p4");
    EXPECT_EQ(Sorted(AllFirstVersions()), Sorted(first));
    EXPECT_EQ(AllVersions("p5"), (Names{"p4", "p5"}));
    HRESULT hr = S_OK;
    EXPECT_EQ(AllVersions(c.probe.c_str(), &hr), c.probeGraph);
    EXPECT_EQ(SUCCEEDED(hr), !c.probeGraph.empty());
  }
}

}  // namespace

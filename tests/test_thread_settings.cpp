// What a thread sets for itself in the platform (environment variables, HTTP settings, an
// exchange observer, connections) holds for that thread's exchanges alone, while other
// threads run theirs at the same time with their own. Built for the ThreadSanitizer run too:
// the server is the mockplm program in a process of its own, slow enough that the threads'
// exchanges overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <latch>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "PlmServerFixture.h"
#include "QORGetEnv.h"
#include "QORHttpClient.h"
#include "QORHttpProgress.h"
#include "QORHttpSettings.h"
#include "QORIHvkModelVersionService.h"
#include "QORIHvkWebManager.h"
#include "QORIPLMCompConnectionService.h"
#include "QORHvkWireFormat.h"
#include "QORObjectModel.h"
#include "QOROmxSR.h"
#include "QORPLMComponentServices.h"
#include "Replay.h"
#include "ServerProgram.h"
#include "TestEnv.h"
#include "VersionGraphBody.h"
#include "VersionServiceFixture.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kVariable = "QOR_TEST_THREAD_VARIABLE";
// mockplm's own security context and one of its sample graphs.
constexpr const char* kContext = "ctx-demo";
constexpr const char* kServedId = "2D6C1A9E00004F1866A1B0C300000103";

std::string Text(const char* value) { return value != nullptr ? value : "(none)"; }

// Runs each body on a thread of its own, all released at once; joins them all.
void RunTogether(const std::vector<std::function<void()>>& bodies) {
  std::latch start(static_cast<std::ptrdiff_t>(bodies.size()));
  std::vector<std::thread> threads;
  for (const std::function<void()>& body : bodies) {
    threads.emplace_back([&start, &body] {
      start.arrive_and_wait();
      body();
    });
  }
  for (std::thread& thread : threads) thread.join();
}

struct Interval {
  Clock::time_point start;
  Clock::time_point end;
};

bool Overlap(const Interval& a, const Interval& b) { return a.start < b.end && b.start < a.end; }

TEST(ThreadEnvironment, AThreadSeesItsOwnVariablesOverTheProcesss) {
  const ScopedEnv process(kVariable, "process");
  struct Case {
    const char* name;
    std::function<void()> set;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"nothing of its own", [] {}, "process"},
      {"its own value", [] { ASSERT_EQ(QORSetThreadEnv(kVariable, "mine"), S_OK); }, "mine"},
      {"hidden", [] { ASSERT_EQ(QORSetThreadEnv(kVariable, nullptr), S_OK); }, "(none)"},
      {"set again after hiding",
       [] {
         ASSERT_EQ(QORSetThreadEnv(kVariable, nullptr), S_OK);
         ASSERT_EQ(QORSetThreadEnv(kVariable, "again"), S_OK);
       },
       "again"},
      {"cleared", [] {
         ASSERT_EQ(QORSetThreadEnv(kVariable, "mine"), S_OK);
         QORClearThreadEnv();
       },
       "process"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string seen;
    std::thread([&] {
      c.set();
      seen = Text(QORGetEnv(kVariable));
      QORClearThreadEnv();
    }).join();
    EXPECT_EQ(seen, c.expected);
    EXPECT_EQ(Text(QORGetEnv(kVariable)), "process");
  }
  EXPECT_EQ(QORSetThreadEnv(nullptr, "x"), E_INVALIDARG);
}

TEST(ThreadEnvironment, ThreadsSetTheSameNameAtOnceEachToItsOwn) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::function<void()>> bodies;
  for (int t = 0; t < kThreads; ++t) {
    bodies.emplace_back([t, &wrong] {
      for (int round = 0; round < kRounds; ++round) {
        const std::string mine = std::to_string(t) + "-" + std::to_string(round);
        if (QORSetThreadEnv(kVariable, mine.c_str()) != S_OK || Text(QORGetEnv(kVariable)) != mine) ++wrong[t];
      }
      QORClearThreadEnv();
    });
  }
  RunTogether(bodies);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
  EXPECT_EQ(QORGetEnv(kVariable), nullptr);
}

// The mockplm program, answering each request after a delay.
class SlowServerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Its HTTP library is not built for the sanitizers, which a sanitizer build of the server
    // would report as its own races: the server is not what this tests.
    s_program = new BackgroundProcess({"/usr/bin/env", "TSAN_OPTIONS=report_bugs=0", QOR_BIN_DIR "/mockplm",
                                       "--port", "0", "--delay", "300"});
    s_origin = ListeningOrigin(*s_program);
  }
  static void TearDownTestSuite() {
    delete s_program;
    s_program = nullptr;
  }
  void SetUp() override { ASSERT_FALSE(s_origin.empty()); }

  static std::string CsrfUrl() { return s_origin + "/plm" + qorwire::kCsrfPath; }
  static int Port() { return std::stoi(s_origin.substr(s_origin.rfind(':') + 1)); }

  static BackgroundProcess* s_program;
  static std::string s_origin;
  // Loopback never goes through a proxy here.
  ScopedEnv m_noProxy{"no_proxy", "127.0.0.1,localhost"};
};
BackgroundProcess* SlowServerTest::s_program = nullptr;
std::string SlowServerTest::s_origin;

// What one thread saw of its own token request.
struct TokenOutcome {
  int sent = -1;
  std::vector<std::string> observed;
  Interval interval;
};

TEST_F(SlowServerTest, EachThreadsExchangesUseItsOwnSettingsAndReachOnlyItsObserver) {
  std::mutex seenLock;
  std::vector<std::string> seenByProcess;
  QORHttpClient::SetObserver([&](const QORHttpExchange& exchange) {
    const std::lock_guard held(seenLock);
    seenByProcess.push_back(exchange.url);
  });
  // The process's progress hook, where a thread has none of its own.
  std::vector<std::thread::id> progressOfProcess;
  QORHttpClient::SetProgressHook([&](const QORHttpProgress&) {
    const std::lock_guard held(seenLock);
    progressOfProcess.push_back(std::this_thread::get_id());
  });
  // One thread may take a token answer, the other's limit is too small for it; the first
  // watches its own progress.
  struct Side {
    std::size_t maxAnswerBytes;
    bool ownProgress;
    TokenOutcome outcome;
    std::thread::id thread;
    int progressCalls = 0;
  };
  std::vector<Side> sides = {{std::size_t{1} << 20, true, {}, {}}, {8, false, {}, {}}};
  const std::string url = CsrfUrl();
  std::vector<std::function<void()>> bodies;
  for (Side& side : sides) {
    bodies.emplace_back([&side, &url] {
      QORHttpSettings settings = QORHttpSettings::Get();
      settings.maxAnswerBytes = side.maxAnswerBytes;
      QORHttpSettings::SetForThisThread(settings);
      QORHttpClient::SetThreadObserver([&side](const QORHttpExchange& exchange) {
        side.outcome.observed.push_back(exchange.url + " " + (exchange.completed ? "whole" : "cut"));
      });
      side.thread = std::this_thread::get_id();
      if (side.ownProgress) QORHttpClient::SetThreadProgressHook([&side](const QORHttpProgress&) { ++side.progressCalls; });
      side.outcome.interval.start = Clock::now();
      {
        QORHttpClient client(nullptr, 1, 1);
        side.outcome.sent = client.OpenRequest("GET", url.c_str(), 0, nullptr) == 0 ? client.SendRequest(nullptr, 0) : -1;
      }
      side.outcome.interval.end = Clock::now();
      QORHttpClient::SetThreadObserver(nullptr);
      QORHttpClient::SetThreadProgressHook(nullptr);
      QORHttpSettings::ClearForThisThread();
    });
  }
  RunTogether(bodies);
  QORHttpClient::SetObserver(nullptr);
  QORHttpClient::SetProgressHook(nullptr);
  EXPECT_GT(sides[0].progressCalls, 0);
  EXPECT_EQ(std::count(progressOfProcess.begin(), progressOfProcess.end(), sides[0].thread), 0);
  EXPECT_GT(std::count(progressOfProcess.begin(), progressOfProcess.end(), sides[1].thread), 0);
  EXPECT_EQ(sides[0].outcome.sent, 0);
  EXPECT_NE(sides[1].outcome.sent, 0);
  EXPECT_EQ(sides[0].outcome.observed, std::vector<std::string>{url + " whole"});
  EXPECT_EQ(sides[1].outcome.observed, std::vector<std::string>{url + " cut"});
  EXPECT_EQ(seenByProcess, (std::vector<std::string>{url, url}));
  EXPECT_TRUE(Overlap(sides[0].outcome.interval, sides[1].outcome.interval));
  // The process's settings were not touched.
  EXPECT_EQ(QORHttpSettings::Get().maxAnswerBytes, QORHttpSettings{}.maxAnswerBytes);
}

TEST_F(SlowServerTest, ThreadsListOnlyTheirOwnConnections) {
  QOROmxSR<QORIPLMCompConnectionService> service;
  ASSERT_EQ(QORPLMComponentServices::GetConnectionService(service.put()), S_OK);
  const QORPLMRepositoryName plm1("PLM1");
  ASSERT_EQ(service->RegisterConnection(plm1, 7, nullptr), S_OK);
  std::vector<std::vector<int>> statuses(3);
  std::vector<std::function<void()>> bodies;
  for (int t = 0; t < 3; ++t) {
    bodies.emplace_back([&, t] {
      // Thread 2 registers nothing of its own and sees the process's.
      if (t < 2) {
        for (int i = 0; i <= t; ++i) ASSERT_EQ(service->RegisterThreadConnection(plm1, 10 * t + i, nullptr), S_OK);
      }
      QORRawCollPV<QORIPLMCompConnection>* raw = nullptr;
      ASSERT_EQ(service->GetConnectionsForRepository(plm1, &raw), S_OK);
      const QORRawCollPVHolder<QORIPLMCompConnection> list(raw);
      for (int i = 1; i <= list->Count(); ++i) statuses[t].push_back((*list)[i]->GetConnectionStatus());
      ASSERT_EQ(service->RemoveThreadConnections(), S_OK);
    });
  }
  RunTogether(bodies);
  EXPECT_EQ(statuses[0], std::vector<int>{0});
  EXPECT_EQ(statuses[1], (std::vector<int>{10, 11}));
  EXPECT_EQ(statuses[2], std::vector<int>{7});
  ASSERT_EQ(service->RemoveAllConnections(), S_OK);
}

// Through the module: a live thread with its own connection and a replaying thread with its
// own variables, at once; neither sees the other's.
TEST_F(SlowServerTest, TheModuleAsksEachThreadsServerOrReplayAtOnce) {
  LoadHvkWebModule();
  QOROmxSR<QORIPLMCompConnectionService> connections;
  ASSERT_EQ(QORPLMComponentServices::GetConnectionService(connections.put()), S_OK);
  const TempDir replayDir;
  WriteReplayFile(replayDir.Path(), {VersionGraphBody({"p2", "p4"}), "200", "OK", kAnswerForP2AndP4});
  struct Side {
    std::function<HRESULT()> select;
    std::vector<std::string> asked;
    std::string query;
    HRESULT populated = E_FAIL;
    std::vector<std::string> versions;
    Interval interval;
  };
  ConnectionParams live;
  live.port = std::to_string(Port());
  live.securityContext = kContext;
  ConnectionParams refused = live;
  refused.securityContext = "not-the-context";
  const auto connect = [&connections](const ConnectionParams& params) {
    return [&connections, map = params.ToMap()] {
      return connections->RegisterThreadConnection(QORPLMRepositoryName("PLM1"), 0, &map);
    };
  };
  const auto replay = [&replayDir] {
    for (const char* name : {qorwire::kReplayInputVariable, qorwire::kReplayCreateVariable})
      if (const HRESULT hr = QORSetThreadEnv(name, "1"); FAILED(hr)) return hr;
    return QORSetThreadEnv(qorwire::kReplayFolderVariable, replayDir.Path().c_str());
  };
  std::vector<Side> sides = {
      {connect(live), {kServedId}, kServedId, E_FAIL, {}, {}},
      {connect(refused), {kServedId}, kServedId, E_FAIL, {}, {}},
      {replay, {"p2", "p4"}, "p3", E_FAIL, {}, {}},
  };
  std::vector<std::function<void()>> bodies;
  for (Side& side : sides) {
    bodies.emplace_back([&side, &connections] {
      QOROmxSR<QORIHvkModelVersionService> service;
      if (SUCCEEDED(side.select()) && SUCCEEDED(QORCreateComponent("QOREHvkModelVersionService", service))) {
        QOROmxArray<QORUnicodeString> ids;
        for (const std::string& id : side.asked) (void)ids.Append(QORUnicodeString(id.c_str()));
        side.interval.start = Clock::now();
        side.populated = service->PopulateModelVersionInfo(ids);
        side.interval.end = Clock::now();
        QOROmxArray<QORPLMID> graph;
        if (SUCCEEDED(service->GetAllVersions(QORUnicodeString(side.query.c_str()), graph)))
          side.versions = PhysicalIds(graph);
      }
      service.Reset();
      QORHvkReleaseThreadWebManager();
      QORClearThreadEnv();
      EXPECT_EQ(connections->RemoveThreadConnections(), S_OK);
    });
  }
  RunTogether(bodies);
  EXPECT_EQ(sides[0].populated, S_OK);
  EXPECT_EQ(sides[0].versions, (std::vector<std::string>{"2D6C1A9E00004F1866A1B0C300000101",
                                                         "2D6C1A9E00004F1866A1B0C300000102", kServedId}));
  EXPECT_TRUE(FAILED(sides[1].populated));
  EXPECT_EQ(sides[2].populated, S_OK);
  EXPECT_EQ(sides[2].versions, (std::vector<std::string>{"p1", "p2", "p3"}));
  EXPECT_TRUE(Overlap(sides[0].interval, sides[1].interval));
  // The process has no connection and no replay: a thread without its own reaches nothing.
  QOROmxSR<QORIHvkModelVersionService> service;
  ASSERT_EQ(QORCreateComponent("QOREHvkModelVersionService", service), S_OK);
  EXPECT_TRUE(FAILED(service->PopulateModelVersionInfo(Ids({kServedId}))));
  service.Reset();
  QORHvkReleaseThreadWebManager();
}

}  // namespace

// Version services on several threads at once, each thread with a service of its own: a
// service belongs to one thread at a time, and services of their own run side by side. Built
// for the ThreadSanitizer run, which reports any state they would share unguarded. The answers
// come from the simulator file: the loopback server's HTTP library is not built for the
// sanitizer, and many clients at once make it report races of its own.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "QORIHvkWebManager.h"
#include "QORObjectModel.h"
#include "Replay.h"
#include "VersionServiceFixture.h"

namespace {

using Names = std::vector<std::string>;

class VersionThreadsTest : public VersionServiceTest {};

TEST_F(VersionThreadsTest, ThreadsWithAServiceEachPopulateAndQueryAtOnce) {
  WriteSimulatorFile({"p2", "p4"}, kAnswerForP2AndP4);
  const ScopedReplay replay(m_replayDir.Path());

  constexpr int kThreads = 8;
  constexpr int kRounds = 50;
  struct Result {
    int right = 0;
    std::string wrong;
  };
  std::vector<Result> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      Result& result = results[t];
      QOROmxSR<QORIHvkModelVersionService> service;
      if (FAILED(QORCreateComponent("QOREHvkModelVersionService", service))) {
        result.wrong = "no service";
        return;
      }
      // Half the threads ask about g1, half about g2, each round on a table cleared anew.
      const bool first = t % 2 == 0;
      const Names expected = first ? Names{"p1", "p2", "p3"} : Names{"p4", "p5"};
      for (int round = 0; round < kRounds; ++round) {
        QOROmxArray<QORPLMID> graph;
        QOROmxArray<QORPLMID> firstVersions;
        const bool ok = service->ClearAllModelVersionServiceData() == S_OK &&
                        service->PopulateModelVersionInfo(Ids({"p2", "p4"})) == S_OK &&
                        service->GetAllVersions(QORUnicodeString(first ? "p3" : "p5"), graph) == S_OK &&
                        PhysicalIds(graph) == expected && service->GetAllFirstVersions(firstVersions) == S_OK &&
                        PhysicalIds(firstVersions) == Names{"p1", "p4"};
        if (ok) {
          ++result.right;
        } else if (result.wrong.empty()) {
          result.wrong = "round " + std::to_string(round) + " answered wrong";
        }
      }
      service.Reset();
      QORHvkReleaseThreadWebManager();
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE("thread " + std::to_string(t));
    EXPECT_EQ(results[t].right, kRounds) << results[t].wrong;
  }
  EXPECT_TRUE(Server().Requests().empty());
}

}  // namespace

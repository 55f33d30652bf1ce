// Version services on several threads at once, each thread with a service of its own: a
// service belongs to one thread at a time, and services of their own run side by side. Built
// for the ThreadSanitizer run, which reports any state they would share unguarded.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "QORIHvkWebManager.h"
#include "QORObjectModel.h"
#include "VersionServiceFixture.h"

namespace {

using Names = std::vector<std::string>;

class VersionThreadsTest : public VersionServiceTest {};

TEST_F(VersionThreadsTest, ThreadsWithAServiceEachPopulateAndQueryAtOnce) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 20;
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
      // Half the threads ask for g1, half for g2, each round on a table cleared anew.
      const bool first = t % 2 == 0;
      const Names expected = first ? Names{"p1", "p2", "p3"} : Names{"p4", "p5"};
      for (int round = 0; round < kRounds; ++round) {
        QOROmxArray<QORPLMID> out;
        const bool ok = service->ClearAllModelVersionServiceData() == S_OK &&
                        service->PopulateModelVersionInfo(first ? Ids({"p2"}) : Ids({"p5"})) == S_OK &&
                        service->GetAllVersions(QORUnicodeString(first ? "p3" : "p4"), out) == S_OK &&
                        PhysicalIds(out) == expected;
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
  EXPECT_EQ(Server().Requests().size(), static_cast<size_t>(2 * kThreads * kRounds));
}

}  // namespace

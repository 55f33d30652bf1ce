// QORESCTraceServices: the newest traces are kept; stderr only when asked.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "QORESCTraceServices.h"
#include "TestEnv.h"

namespace {

// Checks the process-wide store of traces: DumpUnexpectedError adds a record, and Traces gives the
// kept ones from oldest to newest. As the store outlives a test, the fixture empties it before and
// after each one, so the counts below start from zero.
class TraceTest : public testing::Test {
 protected:
  void SetUp() override { QORESCTraceServices::ClearTraces(); }
  void TearDown() override { QORESCTraceServices::ClearTraces(); }
};

TEST_F(TraceTest, KeepsEveryField) {
  // Unsets the variable, so that a value from the caller's environment cannot make the service
  // print.
  const ScopedEnv quiet("QOR_TRACE_STDERR", std::nullopt);
  testing::internal::CaptureStderr();
  QORESCTraceServices::DumpUnexpectedError("", "!m_omxFlatTable", 42, "Owner::Operation",
                                           "src/Owner");
  // Null texts must be kept as empty strings, while the line number is kept as given.
  QORESCTraceServices::DumpUnexpectedError(nullptr, nullptr, 7, nullptr, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  const std::vector<QORTrace> traces = QORESCTraceServices::Traces();
  ASSERT_EQ(traces.size(), 2u);
  EXPECT_EQ(traces[0].prefix, "");
  EXPECT_EQ(traces[0].condition, "!m_omxFlatTable");
  EXPECT_EQ(traces[0].line, 42);
  EXPECT_EQ(traces[0].function, "Owner::Operation");
  EXPECT_EQ(traces[0].file, "src/Owner");
  EXPECT_EQ(traces[1].condition, "");
  EXPECT_EQ(traces[1].line, 7);

  QORESCTraceServices::ClearTraces();
  EXPECT_TRUE(QORESCTraceServices::Traces().empty());
}

TEST_F(TraceTest, WritesToStderrWhenAsked) {
  const ScopedEnv loud("QOR_TRACE_STDERR", "1");
  testing::internal::CaptureStderr();
  QORESCTraceServices::DumpUnexpectedError("", "usPlmId.IsEmpty()", 9, "Owner::Operation",
                                           "src/Owner");
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_NE(written.find("usPlmId.IsEmpty()"), std::string::npos);
  EXPECT_NE(written.find("Owner::Operation"), std::string::npos);
  EXPECT_EQ(QORESCTraceServices::Traces().size(), 1u);
}

TEST_F(TraceTest, KeepsOnlyTheNewest) {
  const int total = static_cast<int>(QORESCTraceServices::kMaxKeptTraces) + 5;
  for (int i = 0; i < total; ++i) QORESCTraceServices::DumpUnexpectedError("", "c", i, "f", "file");
  const std::vector<QORTrace> traces = QORESCTraceServices::Traces();
  ASSERT_EQ(traces.size(), QORESCTraceServices::kMaxKeptTraces);
  EXPECT_EQ(traces.front().line, 5);
  EXPECT_EQ(traces.back().line, total - 1);
}

TEST_F(TraceTest, ThreadsLoseNoTrace) {
  constexpr int kThreads = 8;
  // 8 times 200 makes 1600 traces. They must fit within kMaxKeptTraces, or the oldest would drop
  // out and the count would fall short.
  constexpr int kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < kEach; ++i)
        QORESCTraceServices::DumpUnexpectedError("", "c", i, "f", "file");
    });
  }
  // Every writer must be finished before the count is taken.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(QORESCTraceServices::Traces().size(), static_cast<std::size_t>(kThreads * kEach));
}

}  // namespace

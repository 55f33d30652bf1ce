// The main of every test program: every test must leave no live component behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "QORBaseUnknown.h"
#include "QORIHvkWebManager.h"

namespace {

class LiveComponentCheck : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo& info) override {
    // The thread's web manager is kept between requests by design; it is not a leak.
    QORHvkReleaseThreadWebManager();
    const long live = QORBaseUnknown::LiveCount();
    EXPECT_EQ(live, 0) << info.test_suite_name() << "." << info.name()
                              << " left components alive";
  }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new LiveComponentCheck);
  return RUN_ALL_TESTS();
}

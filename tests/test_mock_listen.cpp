// A mock server started on a port that another program holds says why it cannot listen and
// how to get a free port, whether it is started as mockplm or through hvkweb.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "HttpClientFixture.h"
#include "HvkwebRun.h"

namespace {

using testing::HasSubstr;

struct Starter {
  const char* name;
  ProcessResult (*run)(const std::string& host, const std::string& port);
};

ProcessResult RunMockplm(const std::string& host, const std::string& port) {
  return RunProgram({QOR_BIN_DIR "/mockplm", "--host", host, "--port", port});
}

ProcessResult RunMockServer(const std::string& host, const std::string& port) {
  return RunHvkweb({"mock-server", "--host", host, "--port", port});
}

const std::vector<Starter> kStarters = {{"mockplm", RunMockplm}, {"hvkweb mock-server", RunMockServer}};

TEST(MockListen, ATakenPortIsNamedWithTheSystemsReasonAndTheWayOut) {
  const SilentPort listening;
  const std::string taken = std::to_string(listening.Port());
  for (const Starter& starter : kStarters) {
    SCOPED_TRACE(starter.name);
    const ProcessResult result = starter.run("127.0.0.1", taken);
    EXPECT_NE(result.exitCode, 0) << result.out;
    EXPECT_THAT(result.err, HasSubstr("cannot listen on 127.0.0.1:" + taken + ": Address already in use"));
    EXPECT_THAT(result.err, HasSubstr("--port 0"));
    EXPECT_EQ(result.out, "");
  }
}

// An address that is not this machine's is refused for that, with no hint about ports.
TEST(MockListen, AnAddressThatIsNotOursIsNotCalledTaken) {
  for (const Starter& starter : kStarters) {
    SCOPED_TRACE(starter.name);
    const ProcessResult result = starter.run("192.0.2.1", "0");
    EXPECT_NE(result.exitCode, 0) << result.out;
    EXPECT_THAT(result.err, HasSubstr("cannot listen on 192.0.2.1:0: Cannot assign requested address"));
    EXPECT_THAT(result.err, testing::Not(HasSubstr("--port 0")));
  }
}

}  // namespace

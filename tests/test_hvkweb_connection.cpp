// hvkweb's connection options: the three time bounds, the HTTP version, proxies, the
// User-Agent and the answer limit, each refused or taken by its value, against the suite's
// mock server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClosedPort.h"
#include "HvkwebFixture.h"
#include "HvkwebRun.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

class HvkwebConnectionTest : public HvkwebFixture {};

TEST_F(HvkwebConnectionTest, RefusedValuesExitTwoAndSayWhy) {
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    const char* message;
  };
  const Case cases[] = {
      {"zero connect timeout", {"--connect-timeout", "0"}, "--connect-timeout"},
      {"connect timeout past a day", {"--connect-timeout", "86401"}, "at most 86400"},
      {"zero total time", {"--max-time", "0"}, "--max-time"},
      {"negative total time", {"--max-time", "-1"}, "at most 86400"},
      {"two HTTP versions", {"--http1.1", "--http2-prior-knowledge"}, "excludes"},
      {"a proxy of an unknown protocol", {"--proxy", "ftp://proxy.example:21"}, "names a protocol no proxy speaks"},
      {"a proxy with a blank, its password kept back", {"--proxy", "http://user:pw-0815@proxy example:3128"},
       "--proxy: holds a blank or a control character"},
      {"an empty proxy", {"--proxy", ""}, "--proxy"},
      {"a no-proxy list with a control character", {"--noproxy", "a\tb"}, "--noproxy: holds a control character"},
      {"zero answer size, two zeros", {"--max-answer", "00"}, "--max-answer: a size of 0 bytes"},
      {"zero answer size, in hexadecimal", {"--max-answer", "0x0"}, "--max-answer: a size of 0 bytes"},
      {"zero answer size, with a unit", {"--max-answer", "0K"}, "--max-answer: a size of 0 bytes"},
      {"an answer size past 2^64", {"--max-answer", "18446744073709551616"}, "at most 2^64 - 1"},
      {"an answer size past 2^64 with a unit", {"--max-answer", "16777216T"}, "at most 2^64 - 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"versions"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.push_back("p1");
    const ProcessResult run = RunHvkweb(Live(args));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, StartsWith("hvkweb versions: error: "));
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_THAT(run.err, Not(HasSubstr("pw-0815")));
    EXPECT_EQ(run.out, "");
  }
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(HvkwebConnectionTest, TakenValuesReachTheServer) {
  const ClosedPort closed;
  const std::string deadProxy = "http://127.0.0.1:" + std::to_string(closed.Number());
  struct Case {
    const char* name;
    std::vector<std::string> extra;
  };
  const Case cases[] = {
      {"a fraction of a second to connect", {"--connect-timeout", "0.5"}},
      {"a bound on each exchange", {"--max-time", "20"}},
      {"a fraction of a second without a byte", {"--timeout", "0.5"}},
      {"HTTP/1.1 held", {"--http1.1"}},
      {"a proxy that the no-proxy list bypasses", {"--proxy", deadProxy, "--noproxy", "127.0.0.1"}},
      {"a proxy that * bypasses", {"--proxy", deadProxy, "--noproxy", "*"}},
      {"the largest answer size", {"--max-answer", "18446744073709551615"}},
      {"an answer size in hexadecimal", {"--max-answer", "0x100000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().ClearRequests();
    std::vector<std::string> args = {"versions"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.push_back("p4");
    const ProcessResult run = RunHvkweb(Live(args));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectOneExchange();
  }
}

TEST_F(HvkwebConnectionTest, SizesAreTakenByTheirValue) {
  // 0x10 is sixteen bytes: the CSRF answer does not fit.
  const ProcessResult run = RunHvkweb(Live({"request", "--csrf", "--max-answer", "0x10", "/x", "{}"}));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, HasSubstr("the answer passed the limit of 16 bytes"));
}

TEST_F(HvkwebConnectionTest, AProxyAskedForServesLoopbackToo) {
  const ClosedPort closed;
  const ProcessResult run =
      RunHvkweb(Live({"versions", "--proxy", "http://user:pw-0815@127.0.0.1:" + std::to_string(closed.Number()), "p4"}));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, Not(HasSubstr("pw-0815")));
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(HvkwebConnectionTest, ItSaysWhoItIs) {
  const ProcessResult version = RunHvkweb({"--version"});
  ASSERT_EQ(version.exitCode, 0);
  const std::string number = version.out.substr(version.out.rfind(' ') + 1, version.out.find_last_not_of("\n") -
                                                                                 version.out.rfind(' '));
  const ProcessResult run = RunHvkweb(Live({"versions", "p4"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const mockplm::RecordedRequest& request : Server().Requests()) {
    SCOPED_TRACE(request.method + " " + request.target);
    EXPECT_EQ(request.Header("User-Agent"), "hvkweb/" + number);
  }
  EXPECT_EQ(Server().Requests().size(), 2u);
}

TEST_F(HvkwebConnectionTest, ASlowButFlowingAnswerPassesTimeoutAndFailsMaxTime) {
  // The answer of p2, as it goes on the wire, takes a few seconds at this rate, with a byte
  // at least every second.
  constexpr int kRate = 120;
  struct Case {
    const char* name;
    std::vector<std::string> bounds;
    int exitCode;
    double notBefore;
    double within;
  };
  const Case cases[] = {
      {"an idle bound of a second", {"--timeout", "1"}, 0, 2.0, 15.0},
      {"a bound of a second on the whole", {"--max-time", "1"}, 1, 0.9, 2.9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().SetFault(mockplm::Fault::Drip(kRate));
    std::vector<std::string> args = {"versions", "--quiet"};
    args.insert(args.end(), c.bounds.begin(), c.bounds.end());
    args.push_back("p2");
    const ProcessResult run = RunHvkweb(Live(args));
    Server().ClearFault();
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_GE(run.seconds, c.notBefore);
    EXPECT_LT(run.seconds, c.within);
  }
}

}  // namespace

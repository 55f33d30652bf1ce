// hvkweb -v and the progress line, through the built program against the suite's mock
// PLM server (g1 = p1 <- p2 <- p3, g2 = p4 <- p5) or a simulator file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HvkwebFixture.h"
#include "HvkwebRun.h"
#include "QORHvkSimulatorFile.h"
#include "QORHvkWireFormat.h"
#include "Replay.h"
#include "TestEnv.h"

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace {

constexpr const char* kEraseToEnd = "\x1b[K";

class HvkwebVerboseTest : public HvkwebFixture {
 protected:
  // The value of the session cookie that the server handed out to the last run.
  static std::string SessionCookie() {
    const std::vector<mockplm::RecordedRequest> requests = Server().Requests();
    return requests.empty() ? std::string() : requests.back().Header("Cookie");
  }
  // Bytes of the version graphs that the server answers for `id`, as they go on the wire
  // (compressed, when the server compresses): the length its answer announces.
  static std::size_t AnswerBytes(const std::string& id) {
    const ProcessResult run =
        RunHvkweb(Live({"request", "-v", "--csrf", qorwire::kVersionGraphPath, VersionGraphBody({id})}));
    // The status line ends stderr, after the exchanges that -v shows.
    EXPECT_THAT(run.err, EndsWith("\n200 OK\n"));
    const std::string announced = "\n< Content-Length: ";
    const std::size_t at = run.err.rfind(announced);
    if (at == std::string::npos) {
      ADD_FAILURE() << "no length announced: " << run.err;
      return 0;
    }
    return std::stoul(run.err.substr(at + announced.size()));
  }
};

constexpr std::string_view kPopulateLine = "populate: 0x00000000 (ok)\n\n";

TEST_F(HvkwebVerboseTest, EachExchangeShowsOnStderrWithItsSecretsRedacted) {
  TempDir dir;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string securityContext;
    // The suite's server, whose token and cookie the test knows; the demo runs its own.
    bool suiteServer = true;
    // Stderr without -v.
    std::string quietErr = "";
  };
  const Case cases[] = {
      {"versions", Live({"versions", "--format", "json", "p2"}), Params().securityContext},
      // Run twice into one folder: the second run replaces the first one's recording.
      {"record", Live({"record", "--force", "--out", dir.Path(), "p2"}), Params().securityContext},
      {"request", Live({"request", "--csrf", qorwire::kVersionGraphPath, R"({ "graphRequests":[{"id": "p2"}] })"}),
       Params().securityContext, true, "200 OK\n"},
      {"demo", {"demo"}, mockplm::Options().securityContext, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult quiet = RunHvkweb(c.args);
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.err, c.quietErr);

    std::vector<std::string> verbose = c.args;
    verbose.insert(verbose.begin() + 1, "-v");
    const ProcessResult run = RunHvkweb(verbose);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string url = c.suiteServer ? ServerUrl() : "http://127.0.0.1:";
    EXPECT_THAT(run.err, StartsWith("> GET " + url));
    EXPECT_THAT(run.err, HasSubstr("/resources/v1/application/CSRF\n> Host: 127.0.0.1:"));
    EXPECT_THAT(run.err, testing::ContainsRegex("\n> POST " + url + "[^\n]*" + qorwire::kVersionGraphPath));
    for (const char* line : {"< HTTP/1.1 200 OK\n", "< Set-Cookie: <redacted>\n", "> Cookie: <redacted>\n",
                             "> ZEL_CSRF_TOKEN: <redacted>\n", "> SecurityContext: <redacted>\n",
                             "< Content-Type: application/json\n"}) {
      EXPECT_THAT(run.err, HasSubstr(line));
    }
    EXPECT_THAT(run.err, testing::ContainsRegex("\n\\* 0 bytes sent, [1-9][0-9]* bytes received in [0-9]+\\.[0-9]{3} s\n> POST"));
    EXPECT_THAT(run.err, testing::ContainsRegex("\n\\* [1-9][0-9]* bytes sent, [1-9][0-9]* bytes received in [0-9.]+ s\n"));
    EXPECT_THAT(run.err, Not(HasSubstr(c.securityContext)));
    if (!c.suiteServer) continue;
    EXPECT_THAT(run.err, Not(HasSubstr(Server().LastToken())));
    const std::string cookie = SessionCookie();
    ASSERT_THAT(cookie, StartsWith("JSESSIONID="));
    EXPECT_THAT(run.err, Not(HasSubstr(cookie.substr(cookie.find('=') + 1))));
    // What -v shows leaves the answers as they were; a table gains the population's code.
    std::string answers = run.out;
    if (const std::size_t at = answers.find(kPopulateLine); at != std::string::npos)
      answers.erase(at, kPopulateLine.size());
    EXPECT_EQ(answers, quiet.out);
    EXPECT_EQ(run.out != quiet.out, c.name != std::string_view("versions") && c.name != std::string_view("request"));
  }
}

TEST_F(HvkwebVerboseTest, CallersCredentialsAreRedactedInAnyCase) {
  const ProcessResult run = RunHvkweb(Live({"request", "--verbose", "--header", "authorization: Basic dXNlcjpwdw==",
                                            "--header", "PROXY-AUTHORIZATION: Basic cHJveHk6cHc=", "--header",
                                            "X-Plain: shown", qorwire::kVersionGraphPath, "{}"}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("> authorization: <redacted>\n"));
  EXPECT_THAT(run.err, HasSubstr("> PROXY-AUTHORIZATION: <redacted>\n"));
  EXPECT_THAT(run.err, HasSubstr("> X-Plain: shown\n"));
  EXPECT_THAT(run.err, HasSubstr("< HTTP/1.1 403 Forbidden\n"));
  EXPECT_THAT(run.err, Not(HasSubstr("dXNlcjpwdw==")));
  EXPECT_THAT(run.err, Not(HasSubstr("cHJveHk6cHc=")));
  // They were sent all the same.
  EXPECT_EQ(Server().Requests().back().Header("Authorization"), "Basic dXNlcjpwdw==");
}

TEST_F(HvkwebVerboseTest, ReplayNamesTheSimulatorFile) {
  TempDir dir;
  WriteReplayFile(dir.Path(),
                  {VersionGraphBody({"p4"}), "200", "OK", R"({"graphs":[{"item":{"vid":"g2"},"versions":[{"id":"p4"}]}]})"});
  const std::string file = qorwire::SimulatorFilePath(dir.Path());
  const EnvChanges replay = Replay(dir.Path());
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  };
  // An answer from the file is told with or without -v.
  const std::string answered =
      "hvkweb: answered by replay from " + file + " (RBK_ODT_IN and TST_WEBMANAGER_CREATEFORODT are set)\n";
  const std::string unanswered = "* no answer from the simulator file " + file + " (replay, no network)\n";
  const Case cases[] = {
      {"versions answered", {"versions", "-v", "p4"}, 0, answered},
      {"versions not answered", {"versions", "-v", "p5"}, 1, unanswered + "hvkweb: error: "},
      {"request answered",
       {"request", "-v", "/x", VersionGraphBody({"p4"})},
       0,
       "200 OK\n" + answered},
      {"request not answered", {"request", "-v", "/x", "{}"}, 1, unanswered + "hvkweb: error: "},
      {"without -v", {"versions", "p4"}, 0, answered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult run = RunHvkweb(c.args, replay);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    if (c.exitCode == 0) {
      EXPECT_EQ(run.err, c.err);
    } else {
      EXPECT_THAT(run.err, StartsWith(c.err));
    }
  }
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(HvkwebVerboseTest, ProgressLineOnlyOnATerminalAndOnlyForLongTransfers) {
  const std::size_t bytes = AnswerBytes("p4");
  // Below a KiB, so the line counts in bytes.
  ASSERT_GT(bytes, 100u);
  ASSERT_LT(bytes, 1024u);
  // The answer takes about 1.5 s.
  const mockplm::Fault drip = mockplm::Fault::Drip(static_cast<int>(bytes * 2 / 3));
  struct Case {
    const char* name;
    bool terminal;
    mockplm::Fault fault;
    std::vector<std::string> options;
    bool drawn;
    // What the line is cleared before; empty for the end of stderr.
    std::string clearedBefore;
  };
  const Case cases[] = {
      {"terminal, long transfer", true, drip, {}, true, ""},
      {"terminal, long transfer, -v", true, drip, {"-v"}, true, "> POST "},
      {"terminal, --quiet", true, drip, {"--quiet"}, false, ""},
      {"pipe", false, drip, {}, false, ""},
      {"terminal, quick transfer", true, {}, {}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().SetFault(c.fault);
    std::vector<std::string> args = {"versions", "--format", "json", "--timeout", "10"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("p4");
    const ProcessResult run = c.terminal ? RunHvkwebOnTerminal(Live(args)) : RunHvkweb(Live(args));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, StartsWith("{\"populate\": \"0x00000000\", \"versions\": {\"p4\": [\"p4\", \"p5\"]}"));
    if (!c.drawn) {
      EXPECT_EQ(run.err, "");
      continue;
    }
    EXPECT_THAT(run.err, testing::ContainsRegex("\r[0-9]+ B of " + std::to_string(bytes) +
                                                " B received \\([0-9]+%\\), [0-9]+ B/s\x1b\\[K"));
    const std::string cleared = std::string("\r") + kEraseToEnd + c.clearedBefore;
    if (c.clearedBefore.empty()) {
      EXPECT_THAT(run.err, EndsWith(cleared));
    } else {
      EXPECT_THAT(run.err, HasSubstr(cleared));
    }
  }
}

}  // namespace

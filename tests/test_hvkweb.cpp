// hvkweb as a person runs it: the built program against the suite's mock PLM server
// (g1 = p1 <- p2 <- p3, g2 = p4 <- p5), a simulator file, or nothing at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <iostream>

#include "ClosedPort.h"
#include "HttpsServerOptions.h"
#include "HvkwebFixture.h"
#include "HvkwebRun.h"
#include "QORHvkSimulatorFile.h"
#include "QORHvkWireFormat.h"
#include "Replay.h"
#include "Sanitizers.h"
#include "TestEnv.h"
#include "TlsMaterial.h"

using namespace std::string_literals;
using qorwire::kInputContentKey;
using qorwire::kOutputCodeKey;
using qorwire::kOutputContentKey;
using qorwire::kOutputStatusKey;
using qorwire::SimulatorLine;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

// The JSON answer for p2 and p5 on the suite's graphs.
constexpr const char* kP2P5Json =
    "{\"populate\": \"0x00000000\", \"versions\": {\"p2\": [\"p1\", \"p2\", \"p3\"], \"p5\": [\"p4\", "
    "\"p5\"]}, "
    "\"firstVersionOfGraph\": {\"p2\": \"g1\", \"p5\": \"g2\"}, \"isFirstVersion\": {\"p2\": false, \"p5\": "
    "false}, "
    "\"allFirstVersions\": [\"p1\", \"p4\"], \"errors\": {}}\n";

class HvkwebTest : public HvkwebFixture {
 protected:
  // The suite server's options, but sending every answer as it is.
  static mockplm::Options PlainOptions() {
    mockplm::Options options = Server().GetOptions();
    options.port = 0;
    options.compress = false;
    return options;
  }
};

TEST_F(HvkwebTest, VersionsJsonAnswersEveryQueryFromOneRequest) {
  const ProcessResult run = RunHvkweb(Live({"versions", "--format", "json", "p2", "p5"}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, kP2P5Json);
  EXPECT_EQ(run.err, "");
  ExpectOneExchange();
  ASSERT_EQ(Seen("POST", kVersionGraphPath), 1);
  EXPECT_EQ(Server().Requests().back().body, R"({ "graphRequests":[{"id": "p2"},{"id": "p5"}] })");
}

TEST_F(HvkwebTest, VersionsOfUnknownAndRepeatedIdsFailOnlyTheirQueries) {
  const ProcessResult run = RunHvkweb(Live({"versions", "--format", "json", "p4", "p9", "p4"}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "{\"populate\": \"0x00000000\", \"versions\": {\"p4\": [\"p4\", \"p5\"], \"p9\": null}, "
            "\"firstVersionOfGraph\": {\"p4\": \"g2\", \"p9\": null}, \"isFirstVersion\": {\"p4\": true, "
            "\"p9\": null}, "
            "\"allFirstVersions\": [\"p4\"], \"errors\": {\"GetAllVersions:p9\": \"0x80070490\", "
            "\"IsFirstVersion:p9\": \"0x80070490\", \"GetFirstVersions:p9\": \"0x80004005\"}}\n");
}

// An id that the server does not know, asked alone, leaves the service empty: it still
// reads "not found", and the run succeeds.
TEST_F(HvkwebTest, AnUnknownIdAskedAloneReadsNotFound) {
  const ProcessResult run = RunHvkweb(Live({"versions", "p9"}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "ID  FIRST VERSION OF GRAPH  IS FIRST   VERSIONS\n"
            "p9  not found               not found  not found\n"
            "\n"
            "versions without ancestor: none\n");
}

// Nothing fetched: the error line alone tells it, with no table of failures on stdout.
TEST_F(HvkwebTest, NoTableWhenNothingWasFetched) {
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "-v" : "quiet");
    std::vector<std::string> args = {"versions", "--server", "http://127.0.0.1:1/plm", "p2"};
    if (verbose) args.insert(args.begin() + 1, "-v");
    const ProcessResult run = RunHvkweb(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, verbose ? "populate: 0x80004005 (failed)\n\n" : "");
    EXPECT_THAT(run.err, HasSubstr("hvkweb: error: the version graphs could not be fetched: "));
  }
}

TEST_F(HvkwebTest, TableAlignsColumnsForPeople) {
  const ProcessResult run = RunHvkweb(Live({"versions", "p2", "p5"}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "ID  FIRST VERSION OF GRAPH  IS FIRST  VERSIONS\n"
            "p2  g1                      no        p1\n"
            "                                      p2\n"
            "                                      p3\n"
            "p5  g2                      no        p4\n"
            "                                      p5\n"
            "\n"
            "versions without ancestor: p1, p4\n");
}

TEST_F(HvkwebTest, DotHasOneClusterPerGraphAndMarksFirstVersions) {
  const ProcessResult run = RunHvkweb(Live({"versions", "--format", "dot", "p2", "p5", "p3"}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, StartsWith("digraph versions {\n"));
  const std::string& dot = run.out;
  int clusters = 0;
  for (auto at = dot.find("subgraph cluster_"); at != std::string::npos;
       at = dot.find("subgraph cluster_", at + 1))
    ++clusters;
  EXPECT_EQ(clusters, 2);
  EXPECT_THAT(dot,
              HasSubstr("label=\"graph g1\";\n    \"p1\" [peripheries=2];\n    \"p2\";\n    \"p3\";\n  }"));
  EXPECT_THAT(dot, HasSubstr("label=\"graph g2\";\n    \"p4\" [peripheries=2];\n    \"p5\";\n  }"));
}

TEST_F(HvkwebTest, RecordedExchangeReplaysToTheSameAnswers) {
  TempDir dir;
  const std::vector<std::string> ids = {"p3", "p4", "p9"};
  std::vector<std::string> record = {"record", "--out", dir.Path()};
  record.insert(record.end(), ids.begin(), ids.end());
  const ProcessResult recorded = RunHvkweb(Live(record));
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
  ExpectOneExchange();

  const std::string file = ReadFile(qorwire::SimulatorFilePath(dir.Path()));
  EXPECT_THAT(file,
              StartsWith(SimulatorLine(kInputContentKey,
                                       R"({ "graphRequests":[{"id": "p3"},{"id": "p4"},{"id": "p9"}] })") +
                         SimulatorLine(kOutputCodeKey, "200") + SimulatorLine(kOutputStatusKey, "OK") +
                         kOutputContentKey + "={"));
  EXPECT_THAT(file, testing::Not(HasSubstr(Params().securityContext)));
  EXPECT_THAT(file, testing::Not(HasSubstr(Server().LastToken())));

  std::vector<std::string> versions = {"versions", "--format", "json"};
  versions.insert(versions.end(), ids.begin(), ids.end());
  const ProcessResult live = RunHvkweb(Live(versions));
  Server().ClearRequests();
  const ProcessResult replayed = RunHvkweb(versions, Replay(dir.Path()));
  EXPECT_EQ(replayed.exitCode, 0) << replayed.err;
  EXPECT_EQ(replayed.out, live.out);
  EXPECT_THAT(replayed.out, StartsWith("{\"populate\": \"0x00000000\""));
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(HvkwebTest, RecordMinifiesAMultiLineJsonAnswer) {
  Server().SetFault(mockplm::Fault::ForcedStatus(
      200, "\n{ \"graphs\": [ { \"item\": {\"vid\": \"g2\"},\n  \"versions\": [ {\"id\": \"p4\"} ] } ] }\n"));
  TempDir dir;
  const ProcessResult recorded = RunHvkweb(Live({"record", "--out", dir.Path(), "p4"}));
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
  EXPECT_THAT(ReadFile(qorwire::SimulatorFilePath(dir.Path())),
              HasSubstr("\n" + SimulatorLine(kOutputContentKey,
                                             R"({"graphs":[{"item":{"vid":"g2"},"versions":[{"id":"p4"}]}]})")));
  const ProcessResult replayed = RunHvkweb({"versions", "--format", "json", "p4"}, Replay(dir.Path()));
  EXPECT_EQ(replayed.exitCode, 0) << replayed.err;
  EXPECT_THAT(replayed.out, HasSubstr("\"versions\": {\"p4\": [\"p4\"]}"));
}

TEST_F(HvkwebTest, RecordRefusesAnAnswerThatCannotBeWrittenOnOneLine) {
  struct Case {
    const char* name;
    std::string body;
    std::string why;
  };
  const Case cases[] = {
      {"key name inside", R"({"graphs":[],"note":")"s + kOutputCodeKey + "\"}",
       "holds the key name "s + kOutputCodeKey},
      {"line feed, not JSON", "first line\nsecond line", "holds a line break"},
      {"outer blank, not JSON", " not json", "begins or ends with a blank"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().SetFault(mockplm::Fault::ForcedStatus(200, c.body));
    TempDir dir;
    const ProcessResult recorded = RunHvkweb(Live({"record", "--out", dir.Path(), "p4"}));
    EXPECT_EQ(recorded.exitCode, 1);
    EXPECT_THAT(recorded.err,
                HasSubstr("hvkweb: error: cannot write the "s + kOutputContentKey + " value on one line: "));
    EXPECT_THAT(recorded.err, HasSubstr(c.why));
    EXPECT_FALSE(std::filesystem::exists(qorwire::SimulatorFilePath(dir.Path())));
  }
}

TEST_F(HvkwebTest, RecordKeepsTheSessionsCookiesOutOfTheFile) {
  TempDir dir;
  const std::string login = "login-7f3a";
  const std::string cookies =
      dir.Write("cookies.txt", "127.0.0.1\tFALSE\t/\tFALSE\t0\tbrowser\t" + login + "\n");
  struct Case {
    const char* name;
    mockplm::Fault fault;
    std::string id;
    const char* key;
  };
  const Case cases[] = {
      {"the answer holds the cookie file's login",
       mockplm::Fault::ForcedStatus(200, R"({"graphs":[],"seen":")" + login + R"("})"), "p4", qorwire::kOutputContentKey},
      {"the answer holds the server's session cookie", mockplm::Fault::EchoSession(), "p4",
       qorwire::kOutputContentKey},
      {"the request holds the login", {}, login, qorwire::kInputContentKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().SetFault(c.fault);
    const std::string out = dir.Path() + "/rec";
    const ProcessResult run = RunHvkweb(Live({"record", "--cookie-file", cookies, "--out", out, c.id}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr(std::string("hvkweb: error: the ") + c.key +
                                   " value holds the value of a session cookie; nothing was recorded"));
    EXPECT_FALSE(std::filesystem::exists(qorwire::SimulatorFilePath(out)));
    EXPECT_THAT(Server().Requests().back().Header("Cookie"), HasSubstr("browser=" + login));
  }
}

TEST_F(HvkwebTest, RecordChecksItsFolderBeforeAskingTheServer) {
  TempDir dir;
  const std::string file = dir.Write("file", "");
  const std::string taken = dir.Path() + "/taken";
  std::filesystem::create_directories(qorwire::SimulatorFilePath(taken));
  const std::string recorded = dir.Path() + "/recorded";
  WriteReplayFile(recorded, {"", "200", "", ""});
  const std::string recording = ReadFile(qorwire::SimulatorFilePath(recorded));
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string why;
  };
  const Case cases[] = {
      {"a file, not a folder", {"--out", file}, "is not a folder"},
      {"below a file", {"--out", file + "/rec"}, "cannot make the folder"},
      // Not even root may make a file there.
      {"a folder that takes no file", {"--out", "/proc"}, "cannot make a file in /proc"},
      {"a recording in it", {"--out", recorded}, "holds a recording already; give --force"},
      {"a folder where the file goes", {"--out", taken, "--force"}, qorwire::SimulatorFileName() + " is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().ClearRequests();
    std::vector<std::string> args = {"record"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("p4");
    const ProcessResult run = RunHvkweb(Live(args));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, StartsWith("hvkweb record: error: --out: "));
    EXPECT_THAT(run.err, HasSubstr(c.why));
    EXPECT_TRUE(Server().Requests().empty());
  }
  EXPECT_EQ(ReadFile(qorwire::SimulatorFilePath(recorded)), recording);
}

TEST_F(HvkwebTest, RecordWithForceReplacesTheFileAtOnce) {
  TempDir dir;
  const std::string out = dir.Path() + "/rec";
  const std::string path = qorwire::SimulatorFilePath(out);
  std::filesystem::create_directories(out);
  // The recording is a link: replacing it must not write through it.
  const std::string elsewhere = dir.Write("elsewhere.txt", "not a recording\n");
  std::filesystem::create_symlink(elsewhere, path);

  Server().SetFault(mockplm::Fault::ForcedStatus(200, "first line\nsecond line"));
  const ProcessResult failed = RunHvkweb(Live({"record", "--force", "--out", out, "p4"}));
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_TRUE(std::filesystem::is_symlink(path));

  Server().ClearFault();
  const ProcessResult replaced = RunHvkweb(Live({"record", "--force", "--out", out, "p4"}));
  EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_THAT(ReadFile(path), StartsWith(qorwire::SimulatorLine(qorwire::kInputContentKey,
                                                                R"({ "graphRequests":[{"id": "p4"}] })")));
  EXPECT_EQ(ReadFile(elsewhere), "not a recording\n");
  // Nothing is left beside it.
  EXPECT_EQ(FileNamesIn(out), std::vector<std::string>{qorwire::SimulatorFileName()});
}

TEST_F(HvkwebTest, FailedExchangesExitOneWithTheErrorLine) {
  const ClosedPort closed;
  struct Case {
    const char* name;
    mockplm::Fault fault;
    std::string server;
    std::vector<std::string> extra;
    std::string why;
  };
  const std::string refusedUrl = closed.Url("/plm");
  const Case cases[] = {
      {"status 500", mockplm::Fault::ForcedStatus(500, R"({"message":"boom"})"), ServerUrl(), {},
       "the server answered 500 Internal Server Error to POST"},
      {"not JSON", mockplm::Fault::NotJson(), ServerUrl(), {}, "(200 OK) could not be used"},
      {"refused",
       {},
       refusedUrl,
       {},
       "no complete answer to GET " + refusedUrl + qorwire::kCsrfPath},
      {"slower than --timeout", mockplm::Fault::Delay(5000), ServerUrl(), {"--timeout", "1"},
       "no complete answer to GET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().SetFault(c.fault);
    std::vector<std::string> args = {
        "versions", "--format", "json", "--server", c.server, "--security-context", Params().securityContext};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.push_back("p2");
    const ProcessResult run = RunHvkweb(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, StartsWith("hvkweb: error: the version graphs could not be fetched: "));
    EXPECT_THAT(run.err, HasSubstr(c.why));
    EXPECT_THAT(run.err, testing::EndsWith(" (0x80004005)\n"));
    // The answers are still printed, every query failed.
    EXPECT_THAT(run.out, StartsWith("{\"populate\": \"0x80004005\", \"versions\": {\"p2\": null}"));
    EXPECT_THAT(run.out,
                HasSubstr("\"allFirstVersions\": null, \"errors\": {\"GetAllVersions:p2\": \"0x80004005\""));
    EXPECT_LT(run.seconds, 4.0);
  }
}

TEST_F(HvkwebTest, BadUsageExitsTwoAndSaysWhy) {
  // A FIFO without a writer blocks whoever opens it for reading.
  TempDir dir;
  const std::string fifo = dir.Path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string server = ServerUrl();
  const std::string port = std::to_string(Server().Port());
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message;
    EnvChanges env = {};
  };
  const Case cases[] = {
      {"unknown command", {"frobnicate", "p1"}, "unknown command 'frobnicate'"},
      {"no ids", Live({"versions"}), "ID is required"},
      {"no protocol", {"versions", "--server", "127.0.0.1:8080/plm", "p1"}, "names no protocol"},
      {"bad port",
       {"versions", "--server", "http://127.0.0.1:80x/plm", "p1"},
       "port \"80x\" is not a number"},
      {"query in URL",
       {"versions", "--server", "http://127.0.0.1:8080/plm?x=1", "p1"},
       "no query or fragment"},
      {"unknown option", Live({"versions", "--bogus", "p1"}), "--bogus"},
      {"unknown format", Live({"versions", "--format", "xml", "p1"}), "xml"},
      {"id with a blank", Live({"versions", "p 1"}), "holds a blank or a control character"},
      {"no server", {"versions", "p1"}, "no server: give --server URL or set HVKWEB_SERVER"},
      {"missing CA bundle", Live({"versions", "--cacert", "/nonexistent/ca.pem", "p1"}),
       "/nonexistent/ca.pem"},
      {"CA bundle is a FIFO", Live({"versions", "--cacert", fifo, "p1"}), "is not a regular file"},
      {"cookie file is a FIFO", Live({"versions", "--cookie-file", fifo, "p1"}), "is not a regular file"},
      {"CA bundle is a folder", Live({"versions", "--cacert", dir.Path(), "p1"}), "is not a regular file"},
      {"cookie file is a device", Live({"versions", "--cookie-file", "/dev/null", "p1"}),
       "is not a regular file"},
      {"zero timeout", Live({"versions", "--timeout", "0", "p1"}), "--timeout"},
      {"negative timeout", Live({"versions", "--timeout", "-1", "p1"}), "at most 86400"},
      {"infinite timeout", Live({"versions", "--timeout", "inf", "p1"}), "at most 86400"},
      {"timeout past a day", Live({"versions", "--timeout", "86400.5", "p1"}), "at most 86400"},
      {"timeout 1e19", Live({"versions", "--timeout", "1e19", "p1"}), "at most 86400"},
      {"timeout 1e300", Live({"versions", "--timeout", "1e300", "p1"}), "at most 86400"},
      {"timeout not a number", Live({"versions", "--timeout", "nan", "p1"}), "at most 86400"},
      {"user in the URL",
       {"versions", "--server", "http://user:pw@127.0.0.1:" + port + "/plm", "p1"},
       "user names or passwords"},
      // libcurl reads the first part as a user name and password, and would connect to the server.
      {"@ in the port",
       {"versions", "--server", "http://127.0.0.1:18399@127.0.0.1:" + port + "/plm", "p1"},
       "user names or passwords"},
      {"slash in the host",
       {"versions", "--server", "http://127.0.0.1%2F:" + port + "/plm", "p1"},
       "is not a host name"},
      {"fragment in the URL", {"versions", "--server", server + "#", "p1"}, "no query or fragment"},
      {"control character in the URL", {"versions", "--server", server + "\x1b", "p1"}, "control character"},
      {"request without body", Live({"request", "/x"}), "BODY is required"},
      {"malformed header", Live({"request", "--header", "NoColon", "/x", "{}"}), "is not 'Name: value'"},
      {"record without --out", Live({"record", "p1"}), "--out is required"},
      {"record while replaying", Live({"record", "--out", "/nonexistent/rec", "p1"}),
       "record needs a live server", Replay("/nonexistent/rec")},
      {"bad URL from the environment", {"versions", "p1"}, "--server: ", {{"HVKWEB_SERVER", "http//x"}}},
      {"security context with a line break",
       {"versions", "--server", ServerUrl(), "--security-context", "ctx\r\nX-Injected: 1", "p1"},
       "--security-context: holds a line break (CR or LF) or a NUL, which no header can carry"},
      {"security context with a line break from the environment", {"versions", "--server", ServerUrl(), "p1"},
       "holds a line break", {{"HVKWEB_SECURITY_CONTEXT", "ctx\nX: 1"}}},
      {"zero answer size", Live({"versions", "--max-answer", "0", "p1"}), "--max-answer: a size of 0 bytes"},
      {"negative answer size", Live({"versions", "--max-answer", "-1", "p1"}), "\"-1\" is not a size"},
      {"unknown size unit", Live({"request", "--max-answer", "5X", "/x", "{}"}), "--max-answer"},
      // A body only where the method sends one; no other method in a replay; no method unknown.
      {"GET with a body", Live({"request", "-X", "GET", "/x", "{}"}), "BODY: a GET sends no body; give PATH alone"},
      {"DELETE with a body", Live({"request", "-X", "DELETE", "/x", "{}"}), "BODY: a DELETE sends no body"},
      {"PUT without a body", Live({"request", "-X", "PUT", "/x"}), "BODY is required: a PUT sends a body"},
      {"POST without a body", Live({"request", "-X", "POST", "/x"}), "BODY is required: a POST sends a body"},
      {"GET replayed", {"request", "-X", "GET", "/x"}, "-X GET: a replay answers POST requests only",
       Replay("/nonexistent/rec")},
      {"unknown method", Live({"request", "-X", "PATCH", "/x", "{}"}), "PATCH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult run = RunHvkweb(c.args, c.env);
    EXPECT_EQ(run.exitCode, 2);
    // A usage error names the command typed, when there is one, and carries no code.
    const bool known = !std::string_view(c.message).starts_with("unknown command");
    EXPECT_THAT(run.err, StartsWith("hvkweb" + (known ? " " + c.args.front() : std::string()) + ": error: "));
    EXPECT_THAT(run.err, Not(HasSubstr("(0x")));
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_EQ(run.out, "");
  }
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(HvkwebTest, OptionsAtTheirLimitsAreTaken) {
  TempDir dir;
  const std::string cookies = dir.Write("cookies.txt", "");
  const std::string port = std::to_string(Server().Port());
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"a day of timeout", Live({"versions", "--timeout", "86400", "p4"})},
      {"a fraction of a second", Live({"versions", "--timeout", "2.5", "p4"})},
      {"an empty cookie file", Live({"versions", "--cookie-file", cookies, "p4"})},
      {"protocol in capitals, slashes around the uri",
       {"versions", "--server", "HTTP://127.0.0.1:" + port + "//plm/", "--security-context",
        Params().securityContext, "p4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().ClearRequests();
    const ProcessResult run = RunHvkweb(c.args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectOneExchange();
  }
}

TEST_F(HvkwebTest, InternationalServerNamesAreTaken) {
  TempDir dir;
  WriteReplayFile(dir.Path(), {R"({ "graphRequests":[{"id": "p4"}] })", "200", "",
                               R"({"graphs":[{"item":{"vid":"g2"},"versions":[{"id":"p4"}]}]})"});
  EnvChanges env = Replay(dir.Path());
  env.emplace_back("LC_ALL", "C.UTF-8");
  // Replayed, so the name needs no address.
  const ProcessResult run = RunHvkweb({"versions", "--server",
                                       "https://b\xc3\xbc"
                                       "cher.example/plm",
                                       "p4"},
                                      env);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("p4  g2"));
}

TEST_F(HvkwebTest, TableShowsControlCharactersEscaped) {
  // The platform takes no C0 control in an id; C1 and bidirectional controls it takes.
  Server().SetFault(mockplm::Fault::ForcedStatus(
      200, R"({"graphs":[{"item":{"vid":"g\u061c\u200f"},"versions":[{"id":"p4"},)"
           R"({"id":"x\u202ey\u0085\u2066z","ancestors":[{"id":"p4","semantic":"Revision"}]}]}]})"));
  const ProcessResult run = RunHvkweb(Live({"versions", "p4", "q\xff"}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("\np4     g\\u061c\\u200f"));
  EXPECT_THAT(run.out, HasSubstr(" x\\u202ey\\u0085\\u2066z\n"));
  EXPECT_THAT(run.out, HasSubstr("\nq\\xff  not found"));
  for (const char* raw : {"\xd8\x9c", "\xe2\x80\x8f", "\xe2\x80\xae", "\xc2\x85", "\xe2\x81\xa6", "\xff"})
    EXPECT_EQ(run.out.find(raw), std::string::npos) << testing::PrintToString(raw);
}

TEST_F(HvkwebTest, JsonIsValidUtf8WhateverTheIds) {
  // Not UTF-8: the server cannot read the request, so every query fails.
  const ProcessResult run = RunHvkweb(Live({"versions", "--format", "json", "p\xff"}));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.out, StartsWith("{\"populate\": \"0x80004005\", \"versions\": {\"p\xef\xbf\xbd\": null}"));
  EXPECT_EQ(run.out.find('\xff'), std::string::npos);
}

TEST_F(HvkwebTest, ServerAndSecurityContextComeFromTheEnvironment) {
  const ProcessResult run =
      RunHvkweb({"versions", "--format", "json", "p2", "p5"},
                {{"HVKWEB_SERVER", ServerUrl()}, {"HVKWEB_SECURITY_CONTEXT", Params().securityContext}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, kP2P5Json);
  ASSERT_EQ(Seen("POST", kVersionGraphPath), 1);
  EXPECT_EQ(Server().Requests().back().Header(qorwire::kSecurityContextHeader), Params().securityContext);
}

TEST_F(HvkwebTest, CookieFileJoinsTheSession) {
  TempDir dir;
  const std::string cookies = dir.Write("cookies.txt", "127.0.0.1\tFALSE\t/\tFALSE\t0\tbrowser\tsess42\n");
  const ProcessResult run = RunHvkweb(Live({"versions", "--cookie-file", cookies, "p2"}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  ASSERT_FALSE(Server().Requests().empty());
  EXPECT_THAT(Server().Requests().front().Header("Cookie"), HasSubstr("browser=sess42"));
}

TEST_F(HvkwebTest, RequestPrintsTheStatusOnStderrAndTheBodyAloneOnStdout) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* status;
    const char* body;
  };
  const Case cases[] = {
      {"with the token", {"--csrf", "--header", "Accept: application/json"}, "200 OK\n", "{\"graphs\":["},
      // The server refuses it, yet the exchange itself succeeded.
      {"without the token", {},
       "403 Forbidden\nhvkweb: hint: the server asks for a CSRF token: send the request again with --csrf\n",
       R"({"success":false,"message":"no session"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().ClearRequests();
    std::vector<std::string> args = {"request"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {qorwire::kVersionGraphPath, R"({ "graphRequests":[{"id": "p1"}] })"});
    const ProcessResult run = RunHvkweb(Live(args));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, c.status);
    EXPECT_THAT(run.out, StartsWith(c.body));
    EXPECT_THAT(run.out, testing::EndsWith("}\n"));
  }
  ASSERT_EQ(Seen("POST", kVersionGraphPath), 1);
  EXPECT_EQ(Server().Requests().back().Header(qorwire::kCsrfTokenHeader), "");
}

TEST_F(HvkwebTest, RequestAsJsonEscapesTheBody) {
  const ProcessResult run = RunHvkweb(Live({"request", "--csrf", "--format", "json",
                                            qorwire::kVersionGraphPath, R"({ "graphRequests":[] })"}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(
      run.out,
      StartsWith(R"({"result": "0x00000000", "code": "200", "status": "OK", "body": "{\"graphs\":[)"));
  EXPECT_EQ(Server().Requests().back().Header(qorwire::kCsrfTokenHeader), Server().LastToken());
}

TEST_F(HvkwebTest, RequestWithoutAnswerExitsOne) {
  const ClosedPort closed;
  const ProcessResult run = RunHvkweb({"request", "--server", closed.Url("/"), qorwire::kVersionGraphPath, "{}"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, StartsWith("hvkweb: error: the request failed: no complete answer to POST"));
  EXPECT_THAT(run.err, testing::EndsWith("(0x80004005)\n"));
}

TEST_F(HvkwebTest, CompressedAndPlainAnswersGiveTheSameTableAndRecording) {
  mockplm::MockPlmServer plain(PlainOptions());
  ASSERT_TRUE(plain.Start());
  struct Outcome {
    ProcessResult table;
    ProcessResult recorded;
    std::string simulatorFile;
  };
  const auto ask = [](const std::string& server) {
    TempDir dir;
    const std::vector<std::string> connection = {"--server", server, "--security-context", Params().securityContext};
    std::vector<std::string> versions = {"versions"};
    versions.insert(versions.end(), connection.begin(), connection.end());
    versions.insert(versions.end(), {"p2", "p5", "p9"});
    std::vector<std::string> record = {"record", "--out", dir.Path()};
    record.insert(record.end(), connection.begin(), connection.end());
    record.insert(record.end(), {"p3", "p4"});
    Outcome outcome{RunHvkweb(versions), RunHvkweb(record), ""};
    outcome.simulatorFile = ReadFile(qorwire::SimulatorFilePath(dir.Path()));
    return outcome;
  };
  const long compressedBefore = Server().CompressedAnswers();
  const Outcome compressed = ask(ServerUrl());
  EXPECT_GE(Server().CompressedAnswers() - compressedBefore, 4);
  const Outcome asIs = ask(PlmUrl(plain));
  EXPECT_EQ(plain.CompressedAnswers(), 0);

  EXPECT_EQ(compressed.table.exitCode, 0) << compressed.table.err;
  EXPECT_THAT(compressed.table.out, testing::ContainsRegex("\np2 +g1 +no +p1\n"));
  EXPECT_EQ(compressed.table.out, asIs.table.out);
  EXPECT_EQ(compressed.table.err, asIs.table.err);
  EXPECT_EQ(compressed.recorded.exitCode, 0) << compressed.recorded.err;
  EXPECT_EQ(asIs.recorded.exitCode, 0) << asIs.recorded.err;
  // The replay file holds the decoded answer.
  EXPECT_THAT(compressed.simulatorFile, HasSubstr("\n" + std::string(qorwire::kOutputContentKey) + "={\"graphs\":["));
  EXPECT_EQ(compressed.simulatorFile, asIs.simulatorFile);
  const std::vector<std::string> replay = {"versions", "p3", "p4"};
  TempDir dir;
  (void)dir.Write(qorwire::SimulatorFileName(), compressed.simulatorFile);
  const ProcessResult replayed = RunHvkweb(replay, Replay(dir.Path()));
  EXPECT_EQ(replayed.exitCode, 0) << replayed.err;
  EXPECT_THAT(replayed.out, testing::ContainsRegex("\np4 +g2 +yes +p4\n"));
}

TEST_F(HvkwebTest, MaxAnswerHoldsTheAnswerAndTheMemory) {
  mockplm::MockPlmServer plain(PlainOptions());
  ASSERT_TRUE(plain.Start());
  constexpr long kLimitKib = 64 * 1024;
  // What the program needs besides the answer: its libraries, heap and stacks.
  constexpr long kOverheadKib = 32 * 1024;
  for (mockplm::MockPlmServer* server : {&Server(), &plain}) {
    const bool compressing = server == &Server();
    SCOPED_TRACE(compressing ? "a Brotli bomb" : "plain");
    server->SetFault(mockplm::Fault::EndlessAnswer());
    const long compressedBefore = server->CompressedAnswers();
    const std::string url = PlmUrl(*server);
    const ProcessResult run = RunHvkwebMeasured(
        {"versions", "--server", url, "--security-context", Params().securityContext, "--max-answer", "64M", "p2"});
    server->ClearFault();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("hvkweb: error: the version graphs could not be fetched: no complete answer to "
                                   "POST " + url + qorwire::kVersionGraphPath + ": the answer passed the limit "
                                   "of 67108864 bytes (--max-answer) (0x80004005)\n"));
    EXPECT_EQ(server->CompressedAnswers() - compressedBefore, compressing ? 2 : 0);
    std::cout << "peak RSS against an endless answer (" << (compressing ? "Brotli" : "plain")
              << "), --max-answer 64M: " << run.peakRssKib << " KiB\n";
    // The answer filled its buffer to the limit, and not further.
    if (!kUnderSanitizer) {
      EXPECT_GT(run.peakRssKib, kLimitKib);
      EXPECT_LT(run.peakRssKib, kLimitKib + kOverheadKib);
    }
  }
}

TEST_F(HvkwebTest, ErrorLinesCarryTheTransportsCause) {
  const ClosedPort closed;
  const TlsMaterial tls;
  ASSERT_TRUE(tls.Ok()) << tls.Error();
  mockplm::MockPlmServer untrusted(HttpsServerOptions(tls));
  ASSERT_TRUE(untrusted.Start());
  const mockplm::Fault slow = mockplm::Fault::Delay(5000);
  const mockplm::Fault endlessCsrf = mockplm::Fault::EndlessCsrf();
  const std::string csrf = qorwire::kCsrfPath;
  const std::string refused = closed.Url("/plm");
  const std::string secure = PlmUrl(untrusted);
  struct Case {
    const char* name;
    mockplm::Fault fault;
    std::vector<std::string> args;
    std::string why;
  };
  const Case cases[] = {
      {"refused",
       {},
       {"versions", "--server", refused, "p2"},
       "no complete answer to GET " + refused + csrf + ": Failed to connect to 127.0.0.1 port " +
           std::to_string(closed.Number()) + " after "},
      {"refused, the reason", {}, {"request", "--server", refused, "/x", "{}"}, "(Connection refused) (0x80004005)\n"},
      {"timed out", slow, Live({"versions", "--timeout", "1", "p2"}),
       csrf + ": Operation too slow. Less than 1 bytes/sec transferred the last 1 seconds"},
      {"an unknown CA", {}, {"versions", "--server", secure, "p2"},
       "no complete answer to GET " + secure + csrf +
           ": SSL certificate problem: unable to get local issuer certificate (the certificate of CN = localhost, "
           "issued by CN = qor-test-ca) (0x80004005)\n"
           "hvkweb: hint: if that certificate is the server's own, trust its issuer with --cacert FILE\n"},
      {"a CSRF answer past its limit", endlessCsrf, Live({"versions", "p2"}),
       csrf + ": the answer passed the limit of 1048576 bytes (the token answer's own limit, which --max-answer "
              "does not raise) (0x80004005)\n"},
      {"a lower limit on the CSRF answer", endlessCsrf, Live({"request", "--csrf", "--max-answer", "1K", "/x", "{}"}),
       "the request failed: no complete answer to GET " + ServerUrl() + csrf +
           ": the answer passed the limit of 1024 bytes (--max-answer) (0x80004005)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().SetFault(c.fault);
    const ProcessResult run = RunHvkweb(c.args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, StartsWith("hvkweb: error: "));
    EXPECT_THAT(run.err, HasSubstr(c.why));
    EXPECT_THAT(run.err, testing::Not(HasSubstr(Params().securityContext)));
    EXPECT_LT(run.seconds, 4.0);
  }
}

TEST(HvkwebProgram, HttpsTrustsTheGivenCaBundleOnly) {
  const TlsMaterial tls;
  ASSERT_TRUE(tls.Ok()) << tls.Error();
  mockplm::Options options = HttpsServerOptions(tls);
  options.dataset = TwoChainDataset();
  mockplm::MockPlmServer server(options);
  ASSERT_TRUE(server.Start());
  const std::vector<std::string> ask = {
      "versions", "--server", PlmUrl(server), "--security-context", options.securityContext, "p5"};

  std::vector<std::string> trusting = ask;
  trusting.insert(trusting.begin() + 1, {"--cacert", tls.File("ca.pem")});
  const ProcessResult trusted = RunHvkweb(trusting);
  EXPECT_EQ(trusted.exitCode, 0) << trusted.err;
  EXPECT_THAT(trusted.out, HasSubstr("p5  g2"));

  const ProcessResult untrusted = RunHvkweb(ask);
  EXPECT_EQ(untrusted.exitCode, 1);
  EXPECT_THAT(untrusted.err, HasSubstr("no complete answer to GET https://127.0.0.1:"));
}

TEST(HvkwebProgram, DemoAnswersTheSampleVersions) {
  const ProcessResult run = RunHvkweb({"demo"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, Not(HasSubstr("populate:")));
  for (const mockplm::Graph& graph : mockplm::SampleDataset().graphs) {
    SCOPED_TRACE(graph.vid);
    // Each graph's last version is asked about: its row names its graph and is not first
    // unless it stands alone.
    const std::string& asked = graph.versions.back().id;
    const bool alone = graph.versions.size() == 1;
    EXPECT_THAT(run.out, testing::ContainsRegex(asked + " +" + graph.vid + " +" + (alone ? "yes" : "no") +
                                                " +" + graph.versions.front().id));
  }
  EXPECT_THAT(run.out, HasSubstr("--format json"));
  EXPECT_THAT(run.out, HasSubstr("--format dot"));
  EXPECT_THAT(run.out, HasSubstr("--format svg"));
}

TEST(HvkwebProgram, VersionAndHelp) {
  const ProcessResult version = RunHvkweb({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_THAT(version.out, testing::MatchesRegex("hvkweb [0-9]+\\.[0-9]+\\.[0-9]+\n"));
  for (const char* command : {"demo", "versions", "request", "record", "mock-server", "doctor"}) {
    SCOPED_TRACE(command);
    const ProcessResult help = RunHvkweb({command, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_THAT(help.out, HasSubstr(std::string("Usage: hvkweb ") + command));
  }
}

TEST(HvkwebProgram, MockServerServesUntilSignalled) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    BackgroundProcess server({QOR_BIN_DIR "/hvkweb", "mock-server", "--port", "0", "--security-context", "s3",
                              "--data", QOR_TESTDATA_DIR "/hvkweb_graphs.json"});
    const std::optional<std::string> line = server.ReadLine();
    ASSERT_TRUE(line);
    ASSERT_THAT(*line, testing::MatchesRegex("listening on http://127\\.0\\.0\\.1:[0-9]+/plm"));
    const std::string url = line->substr(std::string("listening on ").size());

    const ProcessResult run =
        RunHvkweb({"versions", "--format", "json", "--server", url, "--security-context", "s3", "q2"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("\"versions\": {\"q2\": [\"q1\", \"q2\"]}"));
    server.Signal(signal);
    EXPECT_EQ(server.Wait(), 0);
  }
}

}  // namespace

// `request` for scripts: the body alone on stdout, --fail for HTTP errors, a body taken
// from a file or stdin, extra headers, -q, and the causes of what fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "HvkwebFixture.h"
#include "QORHvkWireFormat.h"

using testing::HasSubstr;
using testing::StartsWith;

namespace {

constexpr const char* kResource = qorwire::kVersionGraphPath;
constexpr const char* kBody = R"({ "graphRequests":[{"id": "p1"}] })";
constexpr const char* kNoSession = R"({"success":false,"message":"no session"})";

using HvkwebRequestTest = HvkwebFixture;

TEST_F(HvkwebRequestTest, FailExitsOneFromStatus400On) {
  const mockplm::Fault status500 = mockplm::Fault::ForcedStatus(500, R"({"message":"boom"})");
  // The error line tells the refusal in the server's words.
  const std::string post = " to POST " + ServerUrl() + kResource;
  // Without the token fetch the suite's server has no session for the request.
  const std::string hint = "hvkweb: hint: the server asks for a CSRF token: send the request again with --csrf\n";
  struct Case {
    const char* name;
    std::vector<std::string> options;
    mockplm::Fault fault;
    int exitCode;
    std::string err;
    std::string out;
  };
  const Case cases[] = {
      {"200 with --fail", {"--csrf", "--fail"}, {}, 0, "200 OK\n", "{\"graphs\":["},
      {"403 without --fail", {}, {}, 0, "403 Forbidden\n" + hint, kNoSession},
      {"403 without --fail, quiet", {"-q"}, {}, 0, hint, kNoSession},
      {"200 quiet", {"--csrf", "-q"}, {}, 0, "", "{\"graphs\":["},
      {"403 with --fail",
       {"--fail"},
       {},
       1,
       "403 Forbidden\nhvkweb: error: the server answered 403 Forbidden" + post + ": \"no session\" (0x80004005)\n" +
           hint,
       kNoSession},
      {"500 with --fail",
       {"--csrf", "--fail"},
       status500,
       1,
       "500 Internal Server Error\nhvkweb: error: the server answered 500 Internal Server Error" + post +
           ": \"boom\" (0x80004005)\n",
       R"({"message":"boom"})"},
      {"403 with --fail as JSON",
       {"--fail", "--format", "json"},
       {},
       1,
       "hvkweb: error: the server answered 403 Forbidden" + post + ": \"no session\" (0x80004005)\n" + hint,
       R"({"result": "0x00000000", "code": "403", "status": "Forbidden", "body": )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().SetFault(c.fault);
    std::vector<std::string> args = {"request"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {kResource, kBody});
    const ProcessResult run = RunHvkweb(Live(args));
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.err, c.err);
    // The body is printed whatever the status.
    EXPECT_THAT(run.out, StartsWith(c.out));
  }
}

// An answer that stdout refuses is a failure, not an answer written.
TEST_F(HvkwebRequestTest, AnOutputThatCannotBeWrittenFails) {
  const std::vector<std::vector<std::string>> commands = {
      {"request", "--csrf", kResource, kBody},
      {"request", "--csrf", "--format", "json", kResource, kBody},
      {"versions", "p2", "p5"},
      {"versions", "--format", "json", "p2"},
      {"versions", "--format", "dot", "p2"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(testing::PrintToString(command));
    const ProcessResult run = RunHvkwebIntoFullDisk(Live(command));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("hvkweb: error: cannot write the output (0x80004005)\n"));
  }
}

TEST_F(HvkwebRequestTest, BodyComesFromAFileOrStdin) {
  TempDir dir;
  const std::string fileBody = "{ \"graphRequests\":[{\"id\": \"p4\"}] }\n";
  const std::string file = dir.Write("body.json", fileBody);
  const std::string stdinBody = R"({ "graphRequests":[{"id": "p5"}] })";
  const std::string input = dir.Write("stdin.json", stdinBody);
  struct Case {
    const char* name;
    std::string argument;
    std::string sent;
  };
  const Case cases[] = {
      {"as given", kBody, kBody},
      {"@FILE, bytes as they are", "@" + file, fileBody},
      {"- for stdin", "-", stdinBody},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().ClearRequests();
    const ProcessResult run = RunHvkweb(Live({"request", "--csrf", kResource, c.argument}), {}, input);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(Seen("POST", kVersionGraphPath), 1);
    EXPECT_EQ(Server().Requests().back().body, c.sent);
    EXPECT_THAT(run.out, StartsWith("{\"graphs\":[{\"item\""));
  }
}

TEST_F(HvkwebRequestTest, UnreadableBodyFileIsAUsageError) {
  TempDir dir;
  for (const std::string& missing : {dir.Path() + "/missing.json", dir.Path()}) {
    SCOPED_TRACE(missing);
    const ProcessResult run = RunHvkweb(Live({"request", kResource, "@" + missing}));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, StartsWith("hvkweb request: error: BODY: cannot read " + missing + ": "));
    EXPECT_THAT(run.err, testing::Not(HasSubstr("(0x")));
    EXPECT_EQ(run.out, "");
  }
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(HvkwebRequestTest, BodyInputIsBoundedAndOfAKindThatEnds) {
  TempDir dir;
  const std::string file = dir.Write("body.json", kBody);
  const std::string input = dir.Write("stdin.json", kBody);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {"a device", {"@/dev/zero"}, "BODY: cannot read /dev/zero: it is a character device, not a file"},
      {"a file over --max-input",
       {"--max-input", "16", "@" + file},
       "BODY: cannot read " + file + ": it holds more than 16 bytes, the limit of --max-input"},
      {"stdin over --max-input", {"--max-input", "16", "-"}, "BODY: cannot read stdin: it holds more than 16 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"request", kResource};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult run = RunHvkweb(Live(args), {}, input);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_EQ(run.out, "");
  }
  EXPECT_TRUE(Server().Requests().empty());
}

// An empty body is refused before anything is sent, with where it came from.
TEST_F(HvkwebRequestTest, AnEmptyBodyIsAUsageErrorThatSaysSo) {
  TempDir dir;
  const std::string file = dir.Write("empty.json", "");
  struct Case {
    const char* name;
    std::string argument;
    std::string message;
  };
  const Case cases[] = {
      {"as given", "", "hvkweb request: error: BODY: it is empty: a POST sends a body, such as '{}'"},
      {"@FILE", "@" + file, "hvkweb request: error: BODY: " + file + " is empty: a POST sends a body"},
      {"stdin", "-", "hvkweb request: error: BODY: stdin gave nothing: a POST sends a body"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult run = RunHvkweb(Live({"request", kResource, c.argument}), {}, file);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, StartsWith(c.message));
    EXPECT_EQ(run.out, "");
  }
  EXPECT_TRUE(Server().Requests().empty());
}

// -H and --header are one option: every line goes to the server, none replaces another.
TEST_F(HvkwebRequestTest, ExtraHeadersGoAlong) {
  const ProcessResult run = RunHvkweb(
      Live({"request", "--csrf", "-H", "X-First: one", "--header", "X-Second: two", "-H", "X-First: again", kResource, kBody}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(Seen("POST", kVersionGraphPath), 1);
  const mockplm::RecordedRequest post = Server().Requests().back();
  EXPECT_EQ(post.Header("X-Second"), "two");
  EXPECT_THAT(post.Header("X-First"), HasSubstr("one"));
  EXPECT_THAT(post.Header("X-First"), HasSubstr("again"));
}

// A header line that is not 'Name: value' is refused with the line.
TEST_F(HvkwebRequestTest, AHeaderWithoutItsColonIsAUsageError) {
  const ProcessResult run = RunHvkweb(Live({"request", "-H", "X-First one", kResource, kBody}));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_THAT(run.err, HasSubstr("\"X-First one\" is not 'Name: value'"));
  EXPECT_TRUE(Server().Requests().empty());
}

// -X sends the method asked: POST through the web manager, the others straight through the
// HTTP client, each with the security context, and the token after its GET under --csrf.
TEST_F(HvkwebRequestTest, MethodIsTheOneAsked) {
  const std::string token = std::string(qorwire::kCsrfTokenHeader);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* method;
    const char* path;
    std::string body;
    bool withToken;
    const char* status;
  };
  const Case cases[] = {
      {"GET", {"-X", "GET", kCsrfPath.substr(4)}, "GET", kCsrfPath.c_str(), "", false, "200 OK\n"},
      {"DELETE", {"-X", "DELETE", "/no/such"}, "DELETE", "/plm/no/such", "", false, "404 Not Found\n"},
      {"PUT with the token", {"--csrf", "-X", "PUT", kResource, kBody}, "PUT", kVersionGraphPath.c_str(), kBody, true,
       "404 Not Found\n"},
      {"GET with the token", {"--method", "GET", "--csrf", "/no/such"}, "GET", "/plm/no/such", "", true,
       "404 Not Found\n"},
      {"POST", {"-X", "POST", "--csrf", kResource, kBody}, "POST", kVersionGraphPath.c_str(), kBody, true, "200 OK\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().ClearRequests();
    std::vector<std::string> args = {"request"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult run = RunHvkweb(Live(args));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, c.status);
    const std::vector<mockplm::RecordedRequest> seen = Server().Requests();
    ASSERT_EQ(seen.size(), c.withToken ? 2u : 1u);
    const mockplm::RecordedRequest& sent = seen.back();
    EXPECT_EQ(sent.method, c.method);
    EXPECT_EQ(sent.target, c.path);
    EXPECT_EQ(sent.body, c.body);
    EXPECT_EQ(sent.Header(qorwire::kSecurityContextHeader), Params().securityContext);
    if (!c.withToken) continue;
    EXPECT_EQ(seen.front().method, "GET");
    EXPECT_EQ(seen.front().target, kCsrfPath);
    EXPECT_NE(sent.Header(token), "");
  }
}

// A method sent straight keeps the connection's own security context, as the web manager does.
TEST_F(HvkwebRequestTest, TheConnectionsOwnHeaderIsNotJoinedToACallers) {
  const ProcessResult put = RunHvkweb(Live({"request", "-X", "PUT", "-q", "--csrf", "-H", "SecurityContext: other",
                                            kResource, kBody}));
  EXPECT_EQ(put.exitCode, 0) << put.err;
  EXPECT_EQ(Server().Requests().back().Header(qorwire::kSecurityContextHeader), Params().securityContext);
  EXPECT_EQ(Server().Requests().back().HeaderCount(qorwire::kSecurityContextHeader), 1);
}

// Without an answer, the error line tells why in the transport's words.
TEST_F(HvkwebRequestTest, AMethodSentStraightThatGetsNoAnswerTellsWhy) {
  const ProcessResult run =
      RunHvkweb({"request", "-X", "GET", "--server", "http://127.0.0.1:1/plm", "--security-context", "c", "/x"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, StartsWith("hvkweb: error: the request failed: no complete answer to GET http://127.0.0.1:1/plm/x: "));
  EXPECT_EQ(run.out, "");
}

}  // namespace

// hvkweb doctor: the built program walks the road to a mock PLM server of the test's own,
// one line a step, and names the fix of a failed step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "ClosedPort.h"
#include "HttpsServerOptions.h"
#include "HvkwebFixture.h"
#include "HvkwebRun.h"
#include "MockPlmServer.h"
#include "ProxyVariables.h"
#include "TestEnv.h"
#include "TlsMaterial.h"

using testing::HasSubstr;
using testing::StartsWith;

namespace {

const std::vector<std::string> kStepNames = {"name resolution",  "connection",  "TLS",
                                             "HTTP version",     "CSRF token",  "token header",
                                             "security context", "compression", "body limit"};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The line of the step `name`; empty when there is none.
std::string StepLine(const std::string& out, const std::string& name) {
  for (const std::string& line : Lines(out)) {
    if (line.size() > 6 && line.substr(6).starts_with(name + ": ")) return line;
  }
  return {};
}

class HvkwebDoctorTest : public testing::Test {
 protected:
  void StartServer(std::size_t maxBodyBytes = 0) {
    mockplm::Options options;
    options.maxBodyBytes = maxBodyBytes;
    m_server = std::make_unique<mockplm::MockPlmServer>(options);
    ASSERT_TRUE(m_server->Start());
  }
  mockplm::MockPlmServer& Server() { return *m_server; }
  ProcessResult Doctor(const std::string& securityContext) {
    return RunHvkweb({"doctor", "--server", PlmUrl(*m_server), "--security-context", securityContext});
  }
  ProcessResult Doctor() { return Doctor(m_server->GetOptions().securityContext); }
  std::vector<std::string> PostBodies() const {
    std::vector<std::string> bodies;
    for (const mockplm::RecordedRequest& request : m_server->Requests())
      if (request.method == "POST") bodies.push_back(request.body);
    return bodies;
  }

 private:
  std::unique_ptr<mockplm::MockPlmServer> m_server;
};

TEST_F(HvkwebDoctorTest, EveryStepPassesAgainstAGoodServer) {
  StartServer();
  const ProcessResult run = Doctor();
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), kStepNames.size()) << run.out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(kStepNames[i]);
    EXPECT_THAT(lines[i], StartsWith("ok    " + kStepNames[i] + ": "));
  }
  EXPECT_EQ(StepLine(run.out, "name resolution"), "ok    name resolution: 127.0.0.1 is 127.0.0.1");
  EXPECT_EQ(StepLine(run.out, "CSRF token"), "ok    CSRF token: 200 OK, a token, a session cookie set");
  EXPECT_EQ(StepLine(run.out, "security context"), "ok    security context: accepted");
  EXPECT_THAT(StepLine(run.out, "compression"),
              testing::MatchesRegex("ok    compression: answers come (br|gzip)-coded"));
  EXPECT_THAT(StepLine(run.out, "body limit"), HasSubstr("every body up to 32 MiB passes (6 questions)"));

  // The empty question, then six questions of growing size, each of ids no server knows.
  const std::vector<std::string> bodies = PostBodies();
  ASSERT_EQ(bodies.size(), 7u);
  EXPECT_EQ(bodies[0], R"({ "graphRequests":[] })");
  for (std::size_t i = 1; i < bodies.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(bodies[i].size(), bodies[i - 1].size());
    EXPECT_TRUE(bodies[i].starts_with(R"({ "graphRequests":[{"id": "d0c7)"));
  }
  EXPECT_GE(bodies.back().size(), 32u << 20);
  EXPECT_LT(bodies.back().size(), (32u << 20) + 64);
}

TEST_F(HvkwebDoctorTest, FailedStepNamesItsFix) {
  struct Case {
    const char* name;
    mockplm::Fault fault;
    std::string securityContext;
    std::string failedLine;
  };
  const Case cases[] = {
      {"wrong security context", mockplm::Fault(), "not-the-context",
       "FAIL  security context: the empty question answered 403 Forbidden: \"invalid security context\"; fix: "
       "give the security context that the server expects with --security-context (or HVKWEB_SECURITY_CONTEXT)"},
      {"token request fails", mockplm::Fault::CsrfStatus500(), "",
       "FAIL  CSRF token: the token request answered 500 Internal Server Error: \"the CSRF service failed\"; fix: "
       "check the application path (the uri) of --server, and the server's own log"},
      {"token does not arrive", mockplm::Fault::CsrfToken("not-the-session-token"), "",
       "FAIL  token header: the empty question answered 403 Forbidden: \"invalid CSRF token\"; fix: the "
       "ZEL_CSRF_TOKEN header did not arrive: a proxy in front of the server may drop headers whose names hold "
       "'_' (nginx: underscores_in_headers on); docs/deployment.md says how to let them through"},
      {"a refusal that echoes the context",
       mockplm::Fault::ForcedStatus(403, R"({"message":"invalid security context ctx-demo"})"), "",
       "FAIL  security context: the empty question answered 403 Forbidden: \"invalid security context "
       "<redacted>\"; fix: give the security context that the server expects with --security-context (or "
       "HVKWEB_SECURITY_CONTEXT)"},
      {"token without a session", mockplm::Fault::CsrfWithoutToken(), "",
       "FAIL  CSRF token: 200 OK without a token; fix: is this the PLM application? check the uri of --server; "
       "/resources/v1/application/CSRF must answer {\"csrf\":{\"value\":...}}"},
  };
  StartServer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().SetFault(c.fault);
    Server().ClearRequests();
    const ProcessResult run =
        Doctor(c.securityContext.empty() ? Server().GetOptions().securityContext : c.securityContext);
    EXPECT_EQ(run.exitCode, 1) << run.out;
    const std::string step = c.failedLine.substr(6, c.failedLine.find(':') - 6);
    EXPECT_EQ(StepLine(run.out, step), c.failedLine) << run.out;
    // The body limit is not probed past a refused question.
    EXPECT_EQ(StepLine(run.out, "body limit"), "skip  body limit: not tried: an earlier step failed");
    EXPECT_EQ(PostBodies().size(), 1u);
    EXPECT_THAT(run.out, testing::Not(HasSubstr(Server().GetOptions().securityContext)));
  }
}

TEST_F(HvkwebDoctorTest, BodyLimitIsFoundWithTheBatchThatKeepsUnderIt) {
  struct Case {
    std::size_t maxBodyBytes;
    std::string line;
    // Questions that passed the limit, the empty one first.
    std::size_t posts;
  };
  const Case cases[] = {
      {1500000,
       "ok    body limit: a body of 1048576 bytes passes, one of 4194327 bytes is refused (413); --batch 24000 or "
       "fewer keeps under it, the default 10000 does",
       4},
      {300000,
       "warn  body limit: a body of 262149 bytes passes, one of 1048576 bytes is refused (413); the default --batch "
       "10000 does not fit; fix: give --batch 6000 (versions halves a refused batch anyway), or raise the limit",
       3},
      {30000,
       "warn  body limit: even a body of 65553 bytes is refused (413); fix: give --batch 700 or fewer (versions "
       "halves a refused batch anyway), or raise the limit of the server or the proxy in front",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxBodyBytes);
    StartServer(c.maxBodyBytes);
    const ProcessResult run = Doctor();
    // A limit is a finding, not a failure.
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(StepLine(run.out, "body limit"), c.line) << run.out;
    EXPECT_EQ(PostBodies().size(), c.posts);
  }
}

TEST_F(HvkwebDoctorTest, VerboseShowsEachExchangeWithItsSecretsRedacted) {
  StartServer();
  const std::string context = Server().GetOptions().securityContext;
  const ProcessResult run = RunHvkweb({"doctor", "-v", "--server", PlmUrl(Server()), "--security-context", context});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  // The empty question and six growing ones, each after its token request.
  int gets = 0;
  int posts = 0;
  for (const std::string& line : Lines(run.err)) {
    gets += line.starts_with("> GET ");
    posts += line.starts_with("> POST ");
  }
  EXPECT_EQ(gets, 7);
  EXPECT_EQ(posts, 7);
  EXPECT_THAT(run.err, testing::Not(HasSubstr(context)));
  EXPECT_THAT(run.err, testing::Not(HasSubstr(Server().LastToken())));
  EXPECT_EQ(Lines(run.out).size(), kStepNames.size());
}

TEST_F(HvkwebDoctorTest, ConnectionStepTellsTheProxyUsedOrSkipped) {
  StartServer();
  const ClosedPort closedProxy;
  const std::string proxy = closedProxy.Url("");
  ProxyVariables variables;
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    EnvChanges env;
    int exitCode;
    std::string start;
    std::string end;
  };
  const Case cases[] = {
      // The environment's proxies never serve loopback; one asked for does.
      {"environment proxy", {}, {{"http_proxy", proxy}}, 0, "ok    connection: direct (127.0.0.1:",
       "; no proxy: loopback host"},
      {"asked-for proxy", {"--proxy", proxy}, {}, 1, "FAIL  connection: at the proxy: ",
       "; fix: is the proxy " + proxy + " running? check --proxy or the proxy variables"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"doctor", "--server", PlmUrl(Server()), "--security-context",
                                     Server().GetOptions().securityContext};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ProcessResult run = RunHvkweb(args, c.env);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
    EXPECT_THAT(StepLine(run.out, "connection"), StartsWith(c.start));
    EXPECT_THAT(StepLine(run.out, "connection"), testing::EndsWith(c.end));
  }
}

TEST_F(HvkwebDoctorTest, RefusedConnectionSkipsTheRest) {
  const ClosedPort closed;
  const ProcessResult run = RunHvkweb({"doctor", "--server", closed.Url("/plm"), "--security-context", "c"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(StepLine(run.out, "connection"), StartsWith("FAIL  connection: "));
  EXPECT_THAT(StepLine(run.out, "connection"), HasSubstr("fix: is the server running and listening on that port?"));
  for (const std::string name : {"TLS", "CSRF token", "body limit"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(StepLine(run.out, name), "skip  " + name + ": not tried: an earlier step failed");
  }
}

TEST(HvkwebDoctorProgram, TlsStepTellsTheCertificateOrHowToTrustIt) {
  const TlsMaterial tls;
  ASSERT_TRUE(tls.Ok()) << tls.Error();
  mockplm::MockPlmServer server(HttpsServerOptions(tls));
  ASSERT_TRUE(server.Start());
  const std::vector<std::string> ask = {"doctor", "--server", PlmUrl(server), "--security-context",
                                        server.GetOptions().securityContext};

  std::vector<std::string> trusting = ask;
  trusting.insert(trusting.end(), {"--cacert", tls.File("ca.pem")});
  const ProcessResult trusted = RunHvkweb(trusting);
  EXPECT_EQ(trusted.exitCode, 0) << trusted.out;
  EXPECT_THAT(StepLine(trusted.out, "TLS"),
              testing::MatchesRegex("ok    TLS: TLSv1\\.[23] .+, the certificate of \".+\" issued by \".+\", "
                                    "expires .+"));

  const ProcessResult untrusted = RunHvkweb(ask);
  EXPECT_EQ(untrusted.exitCode, 1);
  EXPECT_THAT(StepLine(untrusted.out, "TLS"), StartsWith("FAIL  TLS: "));
  EXPECT_THAT(StepLine(untrusted.out, "TLS"),
              HasSubstr("fix: give the CA that signed the server's certificate with --cacert FILE"));
  EXPECT_EQ(StepLine(untrusted.out, "CSRF token"), "skip  CSRF token: not tried: an earlier step failed");
}

TEST(HvkwebDoctorProgram, HelpListsTheStepsAndReplayIsRefused) {
  const ProcessResult help = RunHvkweb({"doctor", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.out, StartsWith("Walk the road"));
  for (const std::string& name : kStepNames) {
    SCOPED_TRACE(name);
    EXPECT_THAT(help.out, HasSubstr("\n  " + name + ": "));
  }
  TempDir dir;
  const ProcessResult replay = RunHvkweb({"doctor"}, {{qorwire::kReplayInputVariable, "1"},
                                                      {qorwire::kReplayCreateVariable, "1"},
                                                      {qorwire::kReplayFolderVariable, dir.Path()}});
  EXPECT_EQ(replay.exitCode, 2);
  EXPECT_THAT(replay.err, HasSubstr("doctor needs a live server"));
}

}  // namespace

// Why hvkweb says an exchange failed, through the built program: in the server's own
// words, the token request told first, advice below the error line, a login wall named,
// the option that helps, the proxy blamed for its own failures, and what -v shows of it.
// Against the suite's mock PLM server, scripted servers and closed ports on loopback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ClosedPort.h"
#include "HttpsServerOptions.h"
#include "HvkwebFixture.h"
#include "ScriptedHttpServer.h"
#include "TlsMaterial.h"

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace {

constexpr const char* kFetchFailed = "hvkweb: error: the version graphs could not be fetched: ";
constexpr const char* kCode = " (0x80004005)\n";
constexpr const char* kUnderscoreHint =
    "hvkweb: hint: a proxy in front of the server may drop headers whose names hold '_' (such as ZEL_CSRF_TOKEN); "
    "docs/deployment.md says how to let them through\n";

// A token answer as a server gives it, with a session cookie.
std::string TokenAnswer(const std::string& token, const std::string& cookie) {
  return HttpAnswer("200 OK", "Content-Type: application/json\r\nSet-Cookie: JSESSIONID=" + cookie + "; Path=/\r\n",
                    R"({"success":true,"csrf":{"name":"ZEL_CSRF_TOKEN","value":")" + token + "\"}}");
}

class HvkwebErrorsTest : public HvkwebFixture {
 protected:
  static std::string Post(const std::string& server) { return "POST " + server + qorwire::kVersionGraphPath; }
  static std::string Get(const std::string& server) { return "GET " + server + qorwire::kCsrfPath; }
  // `versions` of p2 against `server`, with `extra` options.
  static ProcessResult Versions(const std::string& server, std::vector<std::string> extra = {},
                                const std::string& context = Params().securityContext) {
    std::vector<std::string> args = {"versions", "--server", server, "--security-context", context};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("p2");
    return RunHvkweb(args);
  }
};

TEST_F(HvkwebErrorsTest, TheErrorLineCarriesTheServersWords) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::string words;
  };
  const Case cases[] = {
      {"a JSON message", 500, R"({"success":false,"message":"boom"})", R"(: "boom")"},
      {"an error object", 400, R"({"error":{"code":17,"message":"bad ids"}})", R"(: "bad ids")"},
      {"a detail", 422, R"({"detail":"unknown id p2"})", R"(: "unknown id p2")"},
      {"the first line of text", 503, "\n  Service down for maintenance\nback at noon\n",
       R"(: "Service down for maintenance")"},
      {"an HTML page", 502, "<!DOCTYPE html><html><head><title>502 Bad Gateway</title></head><body></body></html>",
       ", an HTML page titled \"502 Bad Gateway\""},
      {"control characters escaped", 500, "\x1b]0;owned\x07 done", R"(: "\x1b]0;owned\x07 done")"},
      {"a long line cut", 500, std::string(5000, 'w'), ": \"" + std::string(200, 'w') + "...\""},
      {"no words", 500, R"({"success":false})", ""},
  };
  for (const Case& c : cases) {
    for (const char* format : {"table", "json"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + format);
      Server().SetFault(mockplm::Fault::ForcedStatus(c.status, c.body));
      const ProcessResult run = Versions(ServerUrl(), {"--format", format});
      EXPECT_EQ(run.exitCode, 1);
      const std::string status = std::to_string(c.status) + " ";
      EXPECT_THAT(run.err, StartsWith(std::string(kFetchFailed) + "the server answered " + status));
      EXPECT_THAT(run.err, EndsWith(" to " + Post(ServerUrl()) + c.words + kCode));
    }
  }
}

TEST_F(HvkwebErrorsTest, ARefusedTokenOrContextIsToldWithTheHeaderHint) {
  const std::string post = "the server answered 403 Forbidden to " + Post(ServerUrl());
  const std::string get = Get(ServerUrl());
  struct Case {
    const char* name;
    mockplm::Fault fault;
    std::string context;
    std::string why;
    bool hinted;
  };
  const Case cases[] = {
      {"a wrong security context", {}, "ctx-wrong", post + ": \"invalid security context\"", true},
      {"a token that is not the session's", mockplm::Fault::CsrfToken("tok-not-the-sessions"), Params().securityContext,
       post + ": \"invalid CSRF token\"", true},
      // A failed token request opened no session either.
      {"the token request answered 500", mockplm::Fault::CsrfStatus500(), Params().securityContext,
       "the token request " + get +
           " was answered 500 Internal Server Error: \"the CSRF service failed\"; the request "
           "went on without one: " +
           post + ": \"no session\"",
       false},
      {"the token answer held no token", mockplm::Fault::CsrfWithoutToken(), Params().securityContext,
       "the token request " + get + " (200 OK) gave no token; the request went on without one: " + post +
           ": \"invalid CSRF token\"",
       true},
      {"no session at all", mockplm::Fault::RawCsrfBody("{}"), Params().securityContext,
       "the token request " + get + " (200 OK) gave no token; the request went on without one: " + post +
           ": \"no session\"",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().ClearRequests();
    Server().SetFault(c.fault);
    const ProcessResult run = Versions(ServerUrl(), {}, c.context);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, EndsWith(kFetchFailed + c.why + kCode + (c.hinted ? kUnderscoreHint : "")));
    EXPECT_THAT(run.err, Not(HasSubstr(Params().securityContext)));
    // The module's steps stay as they were: the token request, then the request all the same.
    ExpectOneExchange();
  }
}

TEST_F(HvkwebErrorsTest, LoginWallsNameWhatTheServerWants) {
  const std::string token = TokenAnswer("tok-wall-5678", "sess-wall-1234");
  struct Case {
    const char* name;
    std::string answer;
    std::string why;
  };
  const Case cases[] = {
      {"a redirect to a login", HttpAnswer("302 Found", "Location: https://sso.example/login?next=plm\r\n", ""),
       "the server answered 302 Found to {POST}, pointing to https://sso.example/login?next=plm: a login may be "
       "needed (--cookie-file FILE with its cookies)"},
      {"an authentication asked for",
       HttpAnswer("401 Unauthorized",
                  "WWW-Authenticate: Negotiate\r\nWWW-Authenticate: Basic realm=\"plm\"\r\nContent-Type: "
                  "application/json\r\n",
                  R"({"message":"login required"})"),
       "the server answered 401 Unauthorized to {POST}, asking for Negotiate, Basic authentication: \"login "
       "required\" (a login may be needed: --cookie-file FILE with its cookies)"},
      {"a login page where JSON was expected",
       HttpAnswer("200 OK", "Content-Type: text/html\r\n", "<html><head><title>Sign in</title></head></html>"),
       "the answer to {POST} (200 OK) could not be used: the server answered an HTML page titled \"Sign in\" where "
       "JSON was expected (a login page?)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHttpServer wall({token, c.answer});
    const std::string server = wall.Origin() + "/plm";
    const ProcessResult run = Versions(server);
    EXPECT_EQ(run.exitCode, 1);
    std::string why = c.why;
    why.replace(why.find("{POST}"), 6, Post(server));
    EXPECT_EQ(run.err, kFetchFailed + why + kCode);
  }
}

TEST_F(HvkwebErrorsTest, TransportFailuresNameTheOptionThatHelps) {
  const ClosedPort closed;
  const std::string proxy = "http://127.0.0.1:" + std::to_string(closed.Number());
  struct Case {
    const char* name;
    mockplm::Fault fault;
    std::vector<std::string> options;
    std::string cause;
  };
  const Case cases[] = {
      {"no byte for --timeout",
       mockplm::Fault::Delay(5000),
       {"--timeout", "1"},
       " (no byte moved for the --timeout seconds; raise --timeout)"},
      {"the whole exchange past --max-time",
       mockplm::Fault::Drip(20),
       {"--max-time", "1"},
       " (the exchange passed --max-time; raise --max-time)"},
      {"the proxy refused", {}, {"--proxy", proxy}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().SetFault(c.fault);
    const ProcessResult run = Versions(ServerUrl(), c.options);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, StartsWith(std::string(kFetchFailed) + "no complete answer to "));
    EXPECT_THAT(run.err, EndsWith(c.cause + kCode));
    EXPECT_LT(run.seconds, 4.0);
  }
  const ProcessResult proxied = Versions(ServerUrl(), {"--proxy", proxy});
  EXPECT_THAT(proxied.err, HasSubstr("no complete answer to " + Get(ServerUrl()) + " from the proxy " + proxy + ": "));
}

TEST_F(HvkwebErrorsTest, ABodyRefusedForItsSizeNamesTheSize) {
  mockplm::Options options;
  options.maxBodyBytes = 64;
  mockplm::MockPlmServer limited(options);
  ASSERT_TRUE(limited.Start());
  const std::string body = VersionGraphBody({"p1", "p2", "p3", "p4", "p5"});
  ASSERT_GT(body.size(), options.maxBodyBytes);
  const ProcessResult run = RunHvkweb({"request", "--fail", "--csrf", "--server", PlmUrl(limited), "--security-context",
                                       options.securityContext, qorwire::kVersionGraphPath, body});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, EndsWith("hvkweb: error: the server answered 413 Payload Too Large to " + Post(PlmUrl(limited)) +
                                ", refusing a body of " + std::to_string(body.size()) +
                                " bytes: \"the request body is too large\"" + kCode));
}

TEST_F(HvkwebErrorsTest, AProxysOwnRefusalIsTheProxys) {
  const std::string wants =
      HttpAnswer("407 Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"proxy\"\r\n", "");
  ScriptedHttpServer proxy({wants, wants});
  const ProcessResult run = Versions(ServerUrl(), {"--proxy", proxy.Origin()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, kFetchFailed + std::string("the proxy ") + proxy.Origin() +
                         " answered 407 Proxy Authentication Required to " + Post(ServerUrl()) +
                         ": it wants credentials (user:password in the --proxy URL, Basic)" + kCode);
  // It never reached the server.
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(HvkwebErrorsTest, AnEmptyReplyHintsAtHttp2) {
  ScriptedHttpServer silent({ScriptedHttpServer::kCloseInstead});
  const std::string server = silent.Origin() + "/plm";
  const ProcessResult run = Versions(server);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, kFetchFailed + std::string("no complete answer to ") + Get(server) + ": Empty reply from server" +
                         kCode +
                         "hvkweb: hint: a server that speaks only HTTP/2 closes an HTTP/1.1 connection without a "
                         "word: try --http2-prior-knowledge\n");
}

TEST_F(HvkwebErrorsTest, AHeaderTheClientRefusesIsBlamed) {
  const ProcessResult run = RunHvkweb(Live({"request", "--csrf", "--header", "Bad Name: x", "/x", "{}"}));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_THAT(run.err, StartsWith("hvkweb request: error: --header: \"Bad Name: x\": the name holds a blank\n"));
  EXPECT_THAT(run.err, Not(HasSubstr("CSRF")));
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(HvkwebErrorsTest, PlainHttpToAnotherHostIsWarnedOf) {
  // 0.0.0.0 names no host of its own, yet a connection to it reaches this machine's loopback.
  const std::string port = Server().Origin().substr(Server().Origin().rfind(':'));
  const std::string warning =
      "hvkweb: warning: plain http to 0.0.0.0: the security context, the CSRF token and the session cookie go "
      "unencrypted (use https://)\n";
  struct Case {
    const char* name;
    std::string server;
    std::vector<std::string> options;
    std::string err;
  };
  const Case cases[] = {
      {"another host", "http://0.0.0.0" + port + "/plm", {}, warning},
      {"another host, --quiet", "http://0.0.0.0" + port + "/plm", {"--quiet"}, ""},
      {"localhost", "http://localhost" + port + "/plm", {}, ""},
      {"127.0.0.1", ServerUrl(), {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult run = Versions(c.server, c.options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, c.err);
  }
}

TEST_F(HvkwebErrorsTest, VerboseShowsTheRefusedBodyAndHowTheExchangeWent) {
  const ProcessResult run = Versions(ServerUrl(), {"-v"}, "ctx-wrong");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, HasSubstr("\n* using HTTP/1.1\n"));
  EXPECT_THAT(run.err, HasSubstr("\n* connected to 127.0.0.1:"));
  EXPECT_THAT(run.err, HasSubstr("\n* on a kept connection to 127.0.0.1:"));
  EXPECT_THAT(run.err, HasSubstr("\n* body: {\"success\":false,\"message\":\"invalid security context\"}\n"));
}

TEST_F(HvkwebErrorsTest, VerboseSaysWhichProxyServesOrWhyNone) {
  const ClosedPort closed;
  const std::string unused = "http://127.0.0.1:" + std::to_string(closed.Number());
  ScriptedHttpServer proxy({HttpAnswer("502 Bad Gateway", "", "no upstream"), HttpAnswer("502 Bad Gateway", "", "")});
  struct Case {
    const char* name;
    std::vector<std::string> options;
    EnvChanges env;
    std::string remark;
  };
  const Case cases[] = {
      {"the proxy asked for", {"--proxy", proxy.Origin()}, {}, "\n* through the proxy " + proxy.Origin() + "\n"},
      {"the environment's, skipped for loopback", {}, {{"http_proxy", unused}}, "\n* no proxy: loopback host\n"},
      {"in the no-proxy list",
       {"--proxy", unused, "--noproxy", "127.0.0.1"},
       {},
       "\n* no proxy: in the no-proxy list\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = Live({"versions", "-v", "p2"});
    args.insert(args.end() - 1, c.options.begin(), c.options.end());
    const ProcessResult run = RunHvkweb(args, c.env);
    EXPECT_THAT(run.err, HasSubstr(c.remark));
  }
}

TEST_F(HvkwebErrorsTest, VerboseShowsTheTlsFacts) {
  const TlsMaterial tls;
  ASSERT_TRUE(tls.Ok()) << tls.Error();
  mockplm::MockPlmServer secure(HttpsServerOptions(tls));
  ASSERT_TRUE(secure.Start());
  const ProcessResult run = RunHvkweb({"versions", "-v", "--cacert", tls.File("ca.pem"), "--server", PlmUrl(secure),
                                       "--security-context", mockplm::Options().securityContext, "p2"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.err, testing::ContainsRegex("\n\\* TLSv1\\.[23], cipher [A-Z0-9_-]+\n"));
  EXPECT_THAT(run.err,
              testing::ContainsRegex(
                  "\n\\* server certificate: subject CN = localhost; issuer CN = qor-test-ca; expires [^\n]+ GMT\n"));
}

TEST_F(HvkwebErrorsTest, VerboseTellsAResendOnAFreshConnection) {
  ScriptedHttpServer dropping({TokenAnswer("tok-resend-1234", "sess-resend-5678"), ScriptedHttpServer::kCloseInstead,
                               HttpAnswer("403 Forbidden", "", "refused")});
  const ProcessResult run = Versions(dropping.Origin() + "/plm", {"-v"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, HasSubstr("\n* sent again on a fresh connection: the server had closed the kept one\n"));
  EXPECT_EQ(dropping.ConnectionsAccepted(), 2);
}

TEST_F(HvkwebErrorsTest, VerboseRedactsSecretsWhateverTheHeadersName) {
  const std::string token = "tok-echo-123456";
  const std::string cookie = "sess-echo-98765";
  const std::string context = "ctx-echo-secret";
  ScriptedHttpServer echoing(
      {TokenAnswer(token, cookie),
       HttpAnswer("403 Forbidden",
                  "X-CSRF-Token: " + token + "\r\nLocation: /login?t=" + token +
                      "\r\nSet-Cookie2: JSESSIONID=" + cookie + "\r\nX-Context: " + context + "\r\nX-Plain: shown\r\n",
                  "context " + context + " and token " + token + " refused")});
  const ProcessResult run = Versions(echoing.Origin() + "/plm", {"-v"}, context);
  EXPECT_EQ(run.exitCode, 1);
  for (const char* line : {"< X-CSRF-Token: <redacted>\n", "< Location: <redacted>\n", "< Set-Cookie2: <redacted>\n",
                           "< X-Context: <redacted>\n", "< X-Plain: shown\n",
                           "* body: context <redacted> and token <redacted> refused\n"}) {
    EXPECT_THAT(run.err, HasSubstr(line));
  }
  EXPECT_THAT(run.err, HasSubstr(": \"context <redacted> and token <redacted> refused\"" + std::string(kCode)));
  for (const std::string& secret : {token, cookie, context}) EXPECT_THAT(run.err, Not(HasSubstr(secret)));
}

}  // namespace

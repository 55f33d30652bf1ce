// Live requests through the web manager against the mock PLM server.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "PlmServerFixture.h"
#include "QORConnectionServiceSwitch.h"
#include "QORHttpClient.h"
#include "QORHttpExchange.h"
#include "QORHttpSettings.h"
#include "QORHvkWireFormat.h"
#include "QORIHvkWebManager.h"
#include "QORIPLMCompConnectionService.h"
#include "QORObjectModel.h"
#include "QOROmxSR.h"
#include "QORPLMComponentServices.h"
#include "QORPLMConnectionKeys.h"
#include "QORPLMRepositoryName.h"
#include "TestEnv.h"

namespace {

// The request path the version service hands the web manager, and what the server receives
// below the suite's URI "/plm".
const std::string kGraphPath = qorwire::VersionGraphRequestPath();
const std::string kGraphTarget = "/plm" + qorwire::VersionGraphTarget();
const std::string kCsrfTarget = std::string("/plm") + qorwire::kCsrfPath;
// The first test compares the received body with this text exactly, so its uneven blanks must
// arrive unchanged.
const char* const kBody = "{ \"graphRequests\":[{\"id\": \"p2\"}] }";

// Sees the URL of every exchange while it lives.
class UrlRecorder {
 public:
  // The observer holds a pointer to this object, so the recorder must stay where it is and must
  // take the observer away before it dies.
  UrlRecorder() {
    QORHttpClient::SetObserver([this](const QORHttpExchange& e) {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_urls.push_back(e.method + " " + e.url);
    });
  }
  // This sets null instead of restoring an earlier observer, so recorders must not overlap: the
  // end of one would also silence the other.
  ~UrlRecorder() { QORHttpClient::SetObserver(nullptr); }
  // Returns a copy made under the lock, so the caller can walk the list while exchanges are still
  // being recorded.
  std::vector<std::string> Urls() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_urls;
  }

 private:
  // Mutable so that the const Urls() can lock it too.
  mutable std::mutex m_mutex;
  std::vector<std::string> m_urls;
};

class WebManagerTest : public PlmServerFixture {
 protected:
  // The module is loaded before the component is created by its name. If creation fails, the fatal
  // assertion ends SetUp and the test body does not run with an empty m_webManager.
  void SetUp() override {
    LoadHvkWebModule();
    PlmServerFixture::SetUp();
    ASSERT_EQ(QORCreateComponent("QOREHvkWebManager", m_webManager), S_OK);
  }

  // Runs one request and leaves the answer in m_response. Initialize is checked with EXPECT
  // because ASSERT cannot return from a function with a result. It must succeed even for an empty
  // path or body, so a refusal of those comes from ExecuteRequest.
  HRESULT Execute(const std::string& path, const char* body, bool withCSRF,
                  const QOROmxOHMap& headers = DefaultHeaders()) {
    QORHvkWebResource request;
    EXPECT_EQ(request.Initialize(QORUnicodeString(path), body, headers, withCSRF), S_OK);
    return m_webManager->ExecuteRequest(request, m_response);
  }

  static QOROmxOHMap DefaultHeaders() {
    QOROmxOHMap headers;
    (void)headers.InsertItem("Accept", "application/json");
    (void)headers.InsertItem("Content-Type", "application/json");
    return headers;
  }

  // Three empty strings here still mean a record that was filled in. A record the manager never
  // touched is checked with IsInitialized() instead.
  void ExpectResponse(const char* code, const char* statusText, const std::string& content) {
    QORUnicodeString c, s, b;
    ASSERT_EQ(m_response.GetData(c, s, b), S_OK);
    EXPECT_EQ(c.Str(), code);
    EXPECT_EQ(s.Str(), statusText);
    EXPECT_EQ(b.Str(), content);
  }

  QOROmxSR<QORIHvkWebManager> m_webManager;
  // Nothing resets this between calls of Execute within a test. A check that it is uninitialized
  // therefore covers the earlier calls as well, and tests that need a clean record after a filled
  // one declare their own.
  QORHvkWebResponse m_response;
};

TEST_F(WebManagerTest, PostsWithTokenCookieAndSecurityContext) {
  ASSERT_EQ(Execute(kGraphPath, kBody, true), S_OK);

  const auto requests = Server().Requests();
  // One call makes two exchanges: a GET that fetches the token, then the POST that carries it.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, kCsrfTarget);
  const mockplm::RecordedRequest& post = requests[1];
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.target, kGraphTarget);
  EXPECT_EQ(post.body, kBody);
  EXPECT_EQ(post.HeaderCount(qorwire::kCsrfTokenHeader), 1);
  EXPECT_EQ(post.Header(qorwire::kCsrfTokenHeader), Server().LastToken());
  EXPECT_EQ(post.HeaderCount(qorwire::kSecurityContextHeader), 1);
  EXPECT_EQ(post.Header(qorwire::kSecurityContextHeader), "ctx-test");
  EXPECT_EQ(post.Header("Content-Type"), "application/json");
  // The caller's headers hold no cookie, so this one was added on the way out.
  EXPECT_NE(post.Header("Cookie"), "");

  QORUnicodeString code, status, content;
  ASSERT_EQ(m_response.GetData(code, status, content), S_OK);
  EXPECT_EQ(code.Str(), "200");
  EXPECT_EQ(status.Str(), "OK");
  EXPECT_NE(content.Str().find("\"graphs\""), std::string::npos);
}

TEST_F(WebManagerTest, FetchesAFreshTokenForEveryRequest) {
  ASSERT_EQ(Execute(kGraphPath, kBody, true), S_OK);
  const std::string firstToken = Server().LastToken();
  ASSERT_EQ(Execute(kGraphPath, kBody, true), S_OK);
  const std::string secondToken = Server().LastToken();
  EXPECT_NE(firstToken, secondToken);

  const auto requests = Server().Requests();
  // Two calls make GET, POST, GET, POST. A token kept from the first call would leave three
  // requests, and index 3, the second POST, must carry the newer token.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[3].Header(qorwire::kCsrfTokenHeader), secondToken);
}

TEST_F(WebManagerTest, WithoutCsrfFlagSendsNoTokenButTheSecurityContext) {
  ASSERT_EQ(Execute(kGraphPath, kBody, false), S_OK);
  const auto requests = Server().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].HeaderCount(qorwire::kCsrfTokenHeader), 0);
  EXPECT_EQ(requests[0].Header(qorwire::kSecurityContextHeader), "ctx-test");
  // The server insists on its token; whatever the status, the answer arrived.
  QORUnicodeString code, status, content;
  // The result of the call says whether an answer arrived, not whether the server agreed: a 403
  // still comes with S_OK, and callers have to read the status from the response.
  ASSERT_EQ(m_response.GetData(code, status, content), S_OK);
  EXPECT_EQ(code.Str(), "403");
}

TEST_F(WebManagerTest, HandsOnErrorStatusesWithTheirBodies) {
  struct Case {
    int status;
    const char* text;
  };
  for (const Case c : {Case{404, "Not Found"}, Case{500, "Internal Server Error"}}) {
    SCOPED_TRACE(c.status);
    Server().SetFault(mockplm::Fault::ForcedStatus(c.status, "{\"error\":\"forced\"}"));
    // An error status is a completed exchange, so the call succeeds and the status, its text and
    // the body are passed on unchanged.
    ASSERT_EQ(Execute(kGraphPath, kBody, true), S_OK);
    ExpectResponse(std::to_string(c.status).c_str(), c.text, "{\"error\":\"forced\"}");
  }
}

TEST_F(WebManagerTest, EmptyPathOrBodyFailsWithoutTraffic) {
  struct Case {
    std::string path;
    const char* body;
  };
  for (const Case& c : {Case{"", kBody}, Case{kGraphPath, ""}, Case{"", ""}}) {
    SCOPED_TRACE(c.path + "|" + c.body);
    EXPECT_EQ(Execute(c.path, c.body, true), E_FAIL);
    EXPECT_FALSE(m_response.IsInitialized());
  }
  // The check comes before the token is fetched, so not even the GET goes out.
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(WebManagerTest, RefusedHeaderLineFailsBeforeThePost) {
  // Three ways to spoil a header line: a line break in the value, which would start a second
  // header, a blank inside the name, and no name at all.
  const char* const badHeaders[][2] = {
      {"X-Bad", "one\r\nX-Injected: 1"},
      {"Bad Name", "value"},
      {"", "value"},
  };
  for (const auto& header : badHeaders) {
    SCOPED_TRACE(header[0]);
    Server().ClearRequests();
    QOROmxOHMap headers = DefaultHeaders();
    (void)headers.InsertItem(header[0], header[1]);
    EXPECT_EQ(Execute(kGraphPath, kBody, true, headers), E_FAIL);
    EXPECT_FALSE(m_response.IsInitialized());
    // The token GET may already have gone out when the header is refused, so the loop rules out a
    // POST and the injected header, not all traffic.
    for (const auto& request : Server().Requests()) {
      EXPECT_NE(request.method, "POST");
      EXPECT_EQ(request.HeaderCount("X-Injected"), 0);
    }
  }
}

TEST_F(WebManagerTest, SecurityContextWithLineBreakIsNeverSent) {
  // The manager takes the first usable connection, so the fixture's own has to go before the
  // changed one is registered. Otherwise the good security context could be used and the test
  // would prove nothing.
  ForgetConnections();
  ConnectionParams params = Params();
  params.securityContext = "ctx-test\r\nX-Injected: 1";
  RegisterPLM1(params);
  EXPECT_EQ(Execute(kGraphPath, kBody, true), E_FAIL);
  for (const auto& request : Server().Requests()) {
    EXPECT_NE(request.method, "POST");
    EXPECT_EQ(request.HeaderCount("X-Injected"), 0);
  }
}

TEST_F(WebManagerTest, CsrfTokenWithLineBreakIsNeverSent) {
  // The answer carries the token JSON-escaped; parsed, it holds a real CR LF.
  Server().SetFault(mockplm::Fault::CsrfToken("token\r\nX-Injected: 1"));
  EXPECT_EQ(Execute(kGraphPath, kBody, true), E_FAIL);
  EXPECT_FALSE(m_response.IsInitialized());
  const auto requests = Server().Requests();
  // Exactly one request, the GET: the token is checked after it is parsed and before the POST is
  // sent.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].HeaderCount("X-Injected"), 0);
}

TEST_F(WebManagerTest, CallersSecurityContextAndTokenAreReplaced) {
  QOROmxOHMap headers = DefaultHeaders();
  (void)headers.InsertItem(qorwire::kSecurityContextHeader, "forged");
  (void)headers.InsertItem(qorwire::kCsrfTokenHeader, "forged");
  ASSERT_EQ(Execute(kGraphPath, kBody, true, headers), S_OK);
  const auto requests = Server().Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The values registered for the connection and issued by the server win over what the caller put
  // under the same names.
  EXPECT_EQ(requests[1].Header(qorwire::kSecurityContextHeader), "ctx-test");
  EXPECT_EQ(requests[1].Header(qorwire::kCsrfTokenHeader), Server().LastToken());
}

TEST_F(WebManagerTest, ServerUrlKeepsEmptyPortAndUri) {
  struct Case {
    const char* name;
    bool emptyPort;
    const char* uri;
    std::vector<std::string> urls;
  };
  const std::string origin = "http://127.0.0.1:" + Params().port;
  // An empty URI keeps the slash in front of it, and an empty port keeps the colon in front of it.
  // The second case lists just the GET, since without a port the URL means HTTP's default port and
  // what follows depends on the machine.
  const Case cases[] = {
      {"empty uri", false, "",
       // The client drops the protocol version that ends the request's path before it sends.
       {"GET " + origin + "/" + qorwire::kCsrfPath, "POST " + origin + "/" + qorwire::VersionGraphTarget()}},
      {"empty port", true, "plm", {"GET http://127.0.0.1:" + kCsrfTarget}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetConnections();
    ConnectionParams params = Params();
    params.uri = c.uri;
    if (c.emptyPort) params.port = "";
    RegisterPLM1(params);
    // Created after the connection is registered and destroyed with the pass, so each case starts
    // with an empty list.
    const UrlRecorder recorder;
    (void)Execute(kGraphPath, kBody, true);
    std::vector<std::string> urls = recorder.Urls();
    // More exchanges than listed are allowed, but fewer would make the loop below read past the
    // end of the recorded URLs.
    ASSERT_GE(urls.size(), c.urls.size());
    for (std::size_t i = 0; i < c.urls.size(); ++i) EXPECT_EQ(urls[i], c.urls[i]);
  }
}

TEST_F(WebManagerTest, ConnectionLookupFailuresSendNothing) {
  QOROmxSR<QORIPLMCompConnectionService> service;
  ASSERT_EQ(QORPLMComponentServices::GetConnectionService(service.put()), S_OK);
  const QORPLMRepositoryName plm1("PLM1");
  const QOROmxOHMap full = Params().ToMap();
  QOROmxOHMap withoutContext = full;
  // The map is emptied and gets four keys back, which leaves out just the security context. Find's
  // result is dereferenced, so the full map must hold all four.
  withoutContext.RemoveAll();
  for (const QORUnicodeString* key : {&ENV_SERVERNAME, &ENV_SERVERPROTOCOL, &ENV_SERVERPORT, &ENV_URI})
    (void)withoutContext.InsertItem(*key, *full.Find(*key));

  struct Case {
    const char* name;
    std::function<void()> setUp;
  };
  // The number given to RegisterConnection is what that connection answers. With 1, a null
  // connection and -1 in the list, none answers 0, so positive and negative answers are both
  // passed over. The lambdas refer to the maps above, which must outlive them.
  const Case cases[] = {
      {"no service", [] { QORConnectionServiceSwitch::SetConnectionServiceAvailable(false); }},
      {"no PLM1 repository",
       [&] { (void)service->RegisterConnection(QORPLMRepositoryName("PLM2"), 0, &full); }},
      {"empty list", [&] { (void)service->RegisterRepository(plm1); }},
      {"no connection answers 0",
       [&] {
         (void)service->RegisterConnection(plm1, 1, &full);
         (void)service->RegisterNullConnection(plm1);
         (void)service->RegisterConnection(plm1, -1, &full);
       }},
      {"no parameters object", [&] { (void)service->RegisterConnection(plm1, 0, nullptr); }},
      {"a parameter missing", [&] { (void)service->RegisterConnection(plm1, 0, &withoutContext); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetConnections();
    c.setUp();
    EXPECT_EQ(Execute(kGraphPath, kBody, true), E_FAIL);
    // The switch outlives the test object, so it is turned back on right after the call. Left off,
    // it would make the later cases fail for the first case's reason and carry over into other
    // tests.
    QORConnectionServiceSwitch::SetConnectionServiceAvailable(true);
    EXPECT_FALSE(m_response.IsInitialized());
  }
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(WebManagerTest, ChoosesTheFirstConnectionThatAnswersZero) {
  ForgetConnections();
  QOROmxSR<QORIPLMCompConnectionService> service;
  ASSERT_EQ(QORPLMComponentServices::GetConnectionService(service.put()), S_OK);
  ConnectionParams wrong = Params();
  wrong.securityContext = "wrong";
  // Both connections that must not be chosen carry the context "wrong", so the header of the POST
  // shows which one was used. The order is null, 3, 0 with the right map, 0 with the wrong one:
  // the first two are skipped and the third ends the search.
  const QOROmxOHMap wrongMap = wrong.ToMap();
  const QOROmxOHMap rightMap = Params().ToMap();
  const QORPLMRepositoryName plm1("PLM1");
  (void)service->RegisterNullConnection(plm1);
  (void)service->RegisterConnection(plm1, 3, &wrongMap);
  (void)service->RegisterConnection(plm1, 0, &rightMap);
  (void)service->RegisterConnection(plm1, 0, &wrongMap);
  ASSERT_EQ(Execute(kGraphPath, kBody, true), S_OK);
  const auto requests = Server().Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].Header(qorwire::kSecurityContextHeader), "ctx-test");
}

TEST_F(WebManagerTest, BrokenExchangesFailWithTheStatusObtained) {
  struct Case {
    const char* name;
    mockplm::Fault fault;
    const char* code;
  };
  const Case cases[] = {
      {"cut mid body", mockplm::Fault::CloseMidBody(), "200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().SetFault(c.fault);
    EXPECT_EQ(Execute(kGraphPath, kBody, true), E_FAIL);
    // The status line came before the connection broke, so the record keeps 200 and OK. The
    // partial body is dropped, and the failed result tells this apart from a real empty answer.
    ExpectResponse(c.code, "OK", "");
  }
  // A CSRF answer of another shape or status still lets the request go, with an empty
  // token, which the server refuses.
  for (const mockplm::Fault& fault : {mockplm::Fault::CsrfStatus500(), mockplm::Fault::CsrfWithoutToken()}) {
    Server().SetFault(fault);
    Server().ClearRequests();
    EXPECT_EQ(Execute(kGraphPath, kBody, true), S_OK);
    const auto requests = Server().Requests();
    // Two requests show that the failed token exchange did not stop the POST.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Header(qorwire::kCsrfTokenHeader), "");
    QORUnicodeString code, status, content;
    ASSERT_EQ(m_response.GetData(code, status, content), S_OK);
    EXPECT_EQ(code.Str(), "403");
  }
}

TEST_F(WebManagerTest, RefusedConnectionFailsWithEmptyAnswer) {
  ForgetConnections();
  ConnectionParams params = Params();
  params.port = "1";  // Nothing listens on port 1 of loopback.
  RegisterPLM1(params);
  EXPECT_EQ(Execute(kGraphPath, kBody, false), E_FAIL);
  // The POST was tried, so the record is filled in with empty strings although nothing came back.
  ExpectResponse("", "", "");
  // With the token asked for, the CSRF exchange fails first.
  QORHvkWebResponse untouched;
  // A record of its own is needed here, because the first call has already filled m_response and
  // would hide whether this one touched it.
  QORHvkWebResource request;
  ASSERT_EQ(request.Initialize(QORUnicodeString(kGraphPath), kBody, DefaultHeaders(), true), S_OK);
  EXPECT_EQ(m_webManager->ExecuteRequest(request, untouched), E_FAIL);
  EXPECT_FALSE(untouched.IsInitialized());
}

TEST_F(WebManagerTest, SilentServerEndsWithinTheTimeout) {
  // The settings are shared by the whole process, so they are saved here and put back before the
  // time is checked.
  const QORHttpSettings saved = QORHttpSettings::Get();
  QORHttpSettings quick = saved;
  quick.totalTimeoutMs = 500;
  QORHttpSettings::Set(quick);
  Server().SetFault(mockplm::Fault::Delay(3000));

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Execute(kGraphPath, kBody, false), E_FAIL);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  QORHttpSettings::Set(saved);
  // The call should end near 500 ms, and the server answers after 3000. A bound of 2500 leaves
  // slow machines 2000 ms to spare and still shows that the answer was not waited for.
  EXPECT_LT(elapsed, std::chrono::milliseconds(2500));
}

TEST_F(WebManagerTest, OnlyBothReplayVariablesSwitchToReplay) {
  const TempDir emptyDir;  // No simulator file: a replay would fail.
  const ScopedEnv rec(qorwire::kReplayFolderVariable, emptyDir.Path());
  // The folder variable is set throughout, and one of the other two joins it in each pass. Both
  // passes must still go live, with a GET and a POST.
  for (const char* variable : {qorwire::kReplayInputVariable, qorwire::kReplayCreateVariable}) {
    SCOPED_TRACE(variable);
    const ScopedEnv onlyOne(variable, "");
    Server().ClearRequests();
    EXPECT_EQ(Execute(kGraphPath, kBody, true), S_OK);
    EXPECT_EQ(Server().Requests().size(), 2u);
  }
  // Both variables are set to empty text, and that is enough: being set is what counts, not the
  // value. The replay then fails on the empty folder and does not fall back to the server.
  const ScopedEnv in(qorwire::kReplayInputVariable, "");
  const ScopedEnv create(qorwire::kReplayCreateVariable, "");
  Server().ClearRequests();
  EXPECT_EQ(Execute(kGraphPath, kBody, true), E_FAIL);
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(WebManagerTest, ModuleHeadersReplaceTheCallersInAnyCase) {
  struct Case {
    const char* name;
    bool withCSRF;
    std::vector<const char*> callerNames;
    // What the POST carries as its token; empty: the server's.
    const char* token;
  };
  const Case cases[] = {
      {"lower case", true, {"securitycontext", "zel_csrf_token"}, ""},
      {"upper case", true, {"SECURITYCONTEXT", "ZEL_CSRF_TOKEN"}, ""},
      {"mixed case", true, {"sEcUrItYcOnTeXt", "Zel_Csrf_Token"}, ""},
      {"same case", true, {qorwire::kSecurityContextHeader, qorwire::kCsrfTokenHeader}, ""},
      {"twice in other cases", true, {"securitycontext", "SECURITYCONTEXT", "zel_csrf_token"}, ""},
      // Without the token asked for, the module sets no token header, so the caller's stays.
      {"a token of the caller's own", false, {"securitycontext", "zel_csrf_token"}, "forged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().ClearRequests();
    QOROmxOHMap headers = DefaultHeaders();
    for (const char* name : c.callerNames) (void)headers.InsertItem(name, "forged");
    (void)headers.InsertItem("X-After", "kept");
    ASSERT_EQ(Execute(kGraphPath, kBody, c.withCSRF, headers), S_OK);
    const auto requests = Server().Requests();
    ASSERT_FALSE(requests.empty());
    // The POST is the last request whether or not a token GET went before it, so back() fits both
    // kinds of case.
    const mockplm::RecordedRequest& post = requests.back();
    ASSERT_EQ(post.method, "POST");
    // Header names are the same in any letter case, so a caller's other spelling left beside the
    // module's would count as a second header here. The security context is replaced even when no
    // token is asked for.
    EXPECT_EQ(post.HeaderCount(qorwire::kSecurityContextHeader), 1);
    EXPECT_EQ(post.Header(qorwire::kSecurityContextHeader), Params().securityContext);
    EXPECT_EQ(post.HeaderCount(qorwire::kCsrfTokenHeader), 1);
    // The server's token is read after the call, since each request fetches a new one.
    EXPECT_EQ(post.Header(qorwire::kCsrfTokenHeader), *c.token != '\0' ? std::string(c.token) : Server().LastToken());
    EXPECT_EQ(post.Header("Accept"), "application/json");
    // This header was put in after the replaced ones and must survive their removal.
    EXPECT_EQ(post.Header("X-After"), "kept");
  }
}

TEST_F(WebManagerTest, ConnectionPartsThatMoveTheServerSendNothing) {
  const std::string port = Params().port;
  struct Case {
    const char* name;
    std::string serverName;
    std::string port;
  };
  // Each joined URL would reach the suite's server, most with a login made from the "user
  // info" before an "@", were it sent.
  const Case cases[] = {
      {"user info in the name", "user:secret@127.0.0.1", port},
      {"\"@\" in the port", "evil.example", port + "@127.0.0.1:" + port},
      {"\"/\" in the name", "127.0.0.1:" + port + "/x", "1"},
      {"\"/\" in the port", "127.0.0.1", port + "/x"},
      {"\"?\" in the name", "127.0.0.1:" + port + "?", "1"},
      {"\"?\" in the port", "127.0.0.1", port + "?"},
      {"\"#\" in the name", "127.0.0.1:" + port + "#", "1"},
      {"\"#\" in the port", "127.0.0.1", port + "#"},
      {"a blank in the name", "127.0.0.1 ", port},
      {"a blank in the port", "127.0.0.1", " " + port},
      {"a tab in the name", "127.0.0.1\t", port},
      {"a control character in the port", "127.0.0.1", port + "\x01"},
      {"CR LF in the name", "127.0.0.1\r\nX-Injected: 1", port},
      {"an empty name", "", port},
      {"a numeric name that the parser rewrites", "127.1", port},
      {"a port that the parser rewrites", "127.0.0.1", "0" + port},
  };
  for (const Case& c : cases) {
    // Without the token the POST is the first exchange, with it the GET is, so both have to be
    // refused before they connect.
    for (const bool withCSRF : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (withCSRF ? ", with the token" : ""));
      ForgetConnections();
      ConnectionParams params = Params();
      // Name and port are joined with a colon, so a character in one can change what the other
      // means. In the case with "@" in the port, all that precedes it turns into user info and the
      // host is what follows. With "/x" at the end of the name, the port 1 becomes part of the
      // path.
      params.serverName = c.serverName;
      params.port = c.port;
      RegisterPLM1(params);
      // The count of accepted connections also catches one that was opened and dropped without a
      // request. It is compared with its value before the call because it counts up over the
      // server's life.
      const long acceptedBefore = Server().ConnectionsAccepted();
      const UrlRecorder recorder;
      QORHvkWebResponse response;
      QORHvkWebResource request;
      ASSERT_EQ(request.Initialize(QORUnicodeString(kGraphPath), kBody, DefaultHeaders(), withCSRF), S_OK);
      EXPECT_EQ(m_webManager->ExecuteRequest(request, response), E_FAIL);
      EXPECT_FALSE(response.IsInitialized());
      // No exchange was observed either, so the refusal comes before the HTTP client is used.
      EXPECT_TRUE(recorder.Urls().empty());
      EXPECT_EQ(Server().ConnectionsAccepted(), acceptedBefore);
      EXPECT_TRUE(Server().Requests().empty());
    }
  }
  // The scheme's letter case is not the server's: this one is reached.
  ForgetConnections();
  ConnectionParams upper = Params();
  upper.protocol = "HTTP";
  RegisterPLM1(upper);
  EXPECT_EQ(Execute(kGraphPath, kBody, true), S_OK);
  EXPECT_EQ(Server().Requests().size(), 2u);
}

TEST_F(WebManagerTest, AnswersPastTheirLimitFailAsDownloads) {
  const std::size_t csrfLimit = 4096;
  // The token answer of exactly the CSRF limit is still read.
  const std::string tokenAnswer = R"({"csrf":{"value":"tok"}})";
  // JSON allows blanks after the value, so padding changes the size and not the token. The answer
  // has 24 characters, so 4072 blanks bring it to 4096, and one more blank puts it past the limit.
  const std::string atCsrfLimit = tokenAnswer + std::string(csrfLimit - tokenAnswer.size(), ' ');
  const mockplm::Fault csrfAtLimit = mockplm::Fault::RawCsrfBody(atCsrfLimit);
  struct Case {
    const char* name;
    mockplm::Fault fault;
    // The settings' limit on every answer.
    std::size_t answerLimit;
    // The answer at the limit gives S_OK and 403, because "tok" was read and sent but is not the
    // server's token. With the general limit at 4095 the same answer fails, so the lower of the
    // two limits applies to it.
    HRESULT expected;
    bool posted;
    // The status of the response record; null: it stays untouched.
    const char* code;
  };
  const Case cases[] = {
      {"an endless CSRF answer", mockplm::Fault::EndlessCsrf(), std::size_t{1} << 30, E_FAIL, false, nullptr},
      {"a CSRF answer at its limit", csrfAtLimit, std::size_t{1} << 30, S_OK, true, "403"},
      {"a CSRF answer past its limit", mockplm::Fault::RawCsrfBody(atCsrfLimit + " "), std::size_t{1} << 30, E_FAIL,
       false, nullptr},
      {"a CSRF answer past the lower general limit", csrfAtLimit, csrfLimit - 1, E_FAIL, false, nullptr},
      {"an endless answer to the POST", mockplm::Fault::EndlessAnswer(), std::size_t{4} << 20, E_FAIL, true, "200"},
  };
  const QORHttpSettings saved = QORHttpSettings::Get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QORHttpSettings settings = saved;
    settings.maxCsrfAnswerBytes = csrfLimit;
    settings.maxAnswerBytes = c.answerLimit;
    // A timeout would end in E_FAIL as well, so the long time leaves the size limit to stop the
    // endless answers first.
    settings.totalTimeoutMs = 20000;
    QORHttpSettings::Set(settings);
    Server().SetFault(c.fault);
    Server().ClearRequests();
    QORHvkWebResponse response;
    QORHvkWebResource request;
    ASSERT_EQ(request.Initialize(QORUnicodeString(kGraphPath), kBody, DefaultHeaders(), true), S_OK);
    EXPECT_EQ(m_webManager->ExecuteRequest(request, response), c.expected);
    QORHttpSettings::Set(saved);
    const auto requests = Server().Requests();
    // The GET goes out in every case. The POST follows when the token answer was read whole.
    EXPECT_EQ(requests.size(), c.posted ? 2u : 1u);
    EXPECT_EQ(response.IsInitialized(), c.code != nullptr);
    // An untouched record has no status or body to compare.
    if (c.code == nullptr) continue;
    QORUnicodeString code, status, content;
    ASSERT_EQ(response.GetData(code, status, content), S_OK);
    EXPECT_EQ(code.Str(), c.code);
    // An answer that was not read whole hands on no body.
    EXPECT_EQ(content.IsEmpty(), FAILED(c.expected));
  }
}

}  // namespace

// QORHttpClient against the mock PLM server: what reaches the server, what comes back,
// the session shared by one thread's clients, refusals, failures and TLS.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ClosedPort.h"
#include "HttpsServerOptions.h"
#include "MockPlmServer.h"
#include "ProxyVariables.h"
#include "QORHttpClient.h"
#include "QORHttpExchange.h"
#include "QORHttpProgress.h"
#include "QORHttpSessionCookies.h"
#include "QORHttpSessionTesting.h"
#include "QORHttpSettings.h"
#include "QORHttpUrl.h"
#include "QORHvkWireFormat.h"
#include "TestEnv.h"
#include "TlsMaterial.h"

namespace {

using namespace std::string_literals;

// What the server receives below its URI "/plm".
const std::string kCsrfTarget = std::string("/plm") + qorwire::kCsrfPath;
const std::string kGraphTarget = "/plm" + qorwire::VersionGraphTarget();
constexpr unsigned kCoalesce = QOR_HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA;

mockplm::MockPlmServer* g_server = nullptr;

// One plain server for the whole program.
class ServerEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    // Proxies come from the environment; loopback must never go through one here.
    m_noProxy.emplace("no_proxy", "127.0.0.1,localhost");
    mockplm::Options options;
    options.dataset = mockplm::SampleDataset();
    m_server = std::make_unique<mockplm::MockPlmServer>(options);
    ASSERT_TRUE(m_server->Start());
    g_server = m_server.get();
  }
  void TearDown() override {
    // Closing our connections first lets the server stop without waiting them out.
    QORHttpSessionTesting::ResetSession();
    g_server = nullptr;
    m_server.reset();
    m_noProxy.reset();
  }

 private:
  std::optional<ScopedEnv> m_noProxy;
  std::unique_ptr<mockplm::MockPlmServer> m_server;
};
[[maybe_unused]] testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new ServerEnvironment);

// A buffer handed out by the client, released once.
struct ClientBuffer {
  char* data = nullptr;
  unsigned long length = 0;
  ~ClientBuffer() { QORHttpFreeBuffer(data); }
  std::string Text() const { return data != nullptr ? std::string(data, length) : std::string(); }
};

// What an observer keeps of an exchange: the body it is shown goes with the download, so a
// kept one is a copy, which hides the view.
struct KeptExchange : QORHttpExchange {
  explicit KeptExchange(const QORHttpExchange& seen) : QORHttpExchange(seen), responseBody(seen.responseBody) {
    QORHttpExchange::responseBody = {};
  }
  std::string responseBody;
};

// Everything a caller can learn from one exchange.
struct Reply {
  int sent = -1;
  std::optional<std::string> statusCode;
  std::optional<std::string> statusText;
  std::optional<std::string> rawHeaders;
  int downloaded = -1;
  std::string body;
  std::string error;
};

std::optional<std::string> Query(QORHttpClient& client, unsigned level) {
  ClientBuffer buffer;
  unsigned long index = 0;
  if (client.GetResponseHeaders(&buffer.data, &buffer.length, &index, level, nullptr) != 0) {
    EXPECT_EQ(buffer.data, nullptr);
    return std::nullopt;
  }
  EXPECT_NE(buffer.data, nullptr);
  if (buffer.data == nullptr) return std::nullopt;
  EXPECT_EQ(buffer.data[buffer.length], '\0');
  return buffer.Text();
}

// Fills `reply` with what the client answers after its exchange.
void ReadAnswer(QORHttpClient& client, Reply& reply) {
  reply.statusCode = Query(client, QOR_HTTP_QUERY_STATUS_CODE);
  reply.statusText = Query(client, QOR_HTTP_QUERY_STATUS_TEXT);
  reply.rawHeaders = Query(client, QOR_HTTP_QUERY_RAW_HEADERS_CRLF);
  ClientBuffer body;
  reply.downloaded = client.Download(&body.length, &body.data);
  if (reply.downloaded != 0) {
    EXPECT_EQ(body.data, nullptr);
    EXPECT_EQ(body.length, 0u);
    return;
  }
  EXPECT_EQ(body.data[body.length], '\0');
  reply.body = body.Text();
}

// The module's way: header lines first, then open, then send (with a body: begin, data, close).
// `answerLimit`, when set, goes to LimitAnswer first.
Reply Exchange(const std::string& verb, const std::string& url, const std::string& headerLines = "",
               const std::optional<std::string>& body = std::nullopt,
               std::optional<std::size_t> answerLimit = std::nullopt) {
  QORHttpClient client(nullptr, 1, 1);
  if (answerLimit) client.LimitAnswer(*answerLimit);
  Reply reply;
  if (!headerLines.empty()) {
    EXPECT_EQ(client.AddRequestHeaders(headerLines.c_str(), kCoalesce), 0);
  }
  EXPECT_EQ(client.OpenRequest(verb.c_str(), url.c_str(), QOR_INTERNET_FLAG_KEEP_CONNECTION, nullptr), 0);
  if (body) {
    EXPECT_EQ(client.BeginSendRequest(0, body->size()), 0);
    EXPECT_EQ(client.SendRawData(body->data(), body->size()), 0);
    reply.sent = client.CloseRequest();
  } else {
    reply.sent = client.SendRequest(nullptr, 0);
  }
  ReadAnswer(client, reply);
  reply.error = client.ErrorText();
  return reply;
}

// The session id that a CSRF answer set, read from its raw headers.
std::string SessionIdIn(const std::string& rawHeaders) {
  const std::string marker = "Set-Cookie: JSESSIONID=";
  const auto start = rawHeaders.find(marker);
  if (start == std::string::npos) return {};
  const auto end = rawHeaders.find(';', start);
  return rawHeaders.substr(start + marker.size(), end - start - marker.size());
}

class HttpClientTest : public testing::Test {
 protected:
  void SetUp() override {
    QORHttpSessionTesting::ResetSession();
    Server().ClearFault();
    Server().ClearRequests();
  }
  void TearDown() override {
    Server().ClearFault();
    QORHttpSettings::Set(m_savedSettings);
    QORHttpClient::SetObserver(nullptr);
    QORHttpClient::SetProgressHook(nullptr);
  }

  static mockplm::MockPlmServer& Server() { return *g_server; }
  static std::string Url(const std::string& path) { return Server().Origin() + path; }
  // The headers of an accepted version-graph POST in this thread's session with `server`.
  static std::string AuthorisedHeaders(const mockplm::MockPlmServer& server = Server()) {
    return "Accept: application/json\r\nContent-Type: application/json\r\n"s + qorwire::kCsrfTokenHeader + ": " +
           server.LastToken() + "\r\n" + qorwire::kSecurityContextHeader + ": " +
           server.GetOptions().securityContext + "\r\n";
  }
  std::vector<mockplm::RecordedRequest> Requests() const { return Server().Requests(); }

 private:
  const QORHttpSettings m_savedSettings = QORHttpSettings::Get();
};

TEST_F(HttpClientTest, GetThenPostShareTheSessionCookieAndTheConnection) {
  const long acceptedBefore = Server().ConnectionsAccepted();
  const Reply csrf = Exchange("GET", Url(kCsrfTarget), "Cache-control: no-cache\r\n");
  ASSERT_EQ(csrf.sent, 0);
  ASSERT_TRUE(csrf.rawHeaders);
  const std::string sessionId = SessionIdIn(*csrf.rawHeaders);
  ASSERT_FALSE(sessionId.empty());
  EXPECT_NE(csrf.body.find(Server().LastToken()), std::string::npos);

  const std::string body = "{ \"graphRequests\":[{\"id\": \"2D6C1A9E00004F1866A1B0C300000102\"}] }";
  const Reply graphs = Exchange("POST", Url(kGraphTarget), AuthorisedHeaders(), body);
  EXPECT_EQ(graphs.sent, 0);
  EXPECT_EQ(graphs.statusCode, "200");
  EXPECT_NE(graphs.body.find("2D6C1A9E00004F1866A1B0C3000001F0"), std::string::npos);

  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].Header("Cache-control"), "no-cache");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].target, kGraphTarget);
  EXPECT_EQ(requests[1].Header("Cookie"), "JSESSIONID=" + sessionId);
  EXPECT_EQ(requests[1].Header(qorwire::kCsrfTokenHeader), Server().LastToken());
  EXPECT_EQ(requests[1].Header("Content-Type"), "application/json");
  EXPECT_EQ(requests[1].HeaderCount("Content-Type"), 1);
  EXPECT_EQ(requests[1].HeaderCount("Expect"), 0);
  EXPECT_EQ(requests[1].body, body);
  EXPECT_EQ(Server().ConnectionsAccepted() - acceptedBefore, 1);
  EXPECT_EQ(QORHttpSessionTesting::ConnectionsOpened(), 1);
}

TEST_F(HttpClientTest, BodyBytesArriveExactlyAndNoContentTypeIsInvented) {
  // Long enough that libcurl would otherwise ask for a 100-continue first.
  const std::string body = "line\r\n\0\x01\xff\xc3\xa9 \"end\""s + std::string(std::size_t{1} << 20, 'b');
  const Reply reply = Exchange("POST", Url("/plm/echo"), "X-Probe: 1\r\n", body);
  EXPECT_EQ(reply.sent, 0);
  EXPECT_EQ(reply.statusCode, "404");
  EXPECT_EQ(reply.downloaded, 0);
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, body);
  EXPECT_EQ(requests[0].Header("Content-Length"), std::to_string(body.size()));
  EXPECT_EQ(requests[0].HeaderCount("Content-Type"), 0);
  EXPECT_EQ(requests[0].HeaderCount("Expect"), 0);
}

TEST_F(HttpClientTest, ResetSessionDropsCookiesAndConnections) {
  const long acceptedBefore = Server().ConnectionsAccepted();
  ASSERT_EQ(Exchange("GET", Url(kCsrfTarget)).sent, 0);
  QORHttpSessionTesting::ResetSession();
  EXPECT_EQ(QORHttpSessionTesting::ConnectionsOpened(), 0);
  const Reply graphs = Exchange("POST", Url(kGraphTarget), AuthorisedHeaders(), "{ \"graphRequests\":[] }");
  EXPECT_EQ(graphs.statusCode, "403");
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].HeaderCount("Cookie"), 0);
  EXPECT_EQ(Server().ConnectionsAccepted() - acceptedBefore, 2);
}

TEST_F(HttpClientTest, EachThreadHasASessionOfItsOwn) {
  TempDir dir;
  QORHttpSettings settings = QORHttpSettings::Get();
  settings.cookieFile = dir.Write("cookies.txt", "127.0.0.1\tFALSE\t/\tFALSE\t0\tFROMFILE\tyes\n");
  QORHttpSettings::Set(settings);
  ASSERT_EQ(Exchange("GET", Url(kCsrfTarget)).sent, 0);
  std::thread other([] {
    EXPECT_EQ(Exchange("GET", Url("/plm/other")).statusCode, "404");
    QORHttpSessionTesting::ResetSession();
  });
  other.join();
  ASSERT_EQ(Exchange("GET", Url("/plm/again")).statusCode, "404");

  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 3u);
  // Every session starts from the cookie file; only this thread's also holds the server's cookie.
  EXPECT_EQ(requests[0].Header("Cookie"), "FROMFILE=yes");
  EXPECT_EQ(requests[1].Header("Cookie"), "FROMFILE=yes");
  EXPECT_NE(requests[2].Header("Cookie").find("JSESSIONID="), std::string::npos);
  EXPECT_NE(requests[2].Header("Cookie").find("FROMFILE=yes"), std::string::npos);
}

TEST_F(HttpClientTest, SessionCookieValuesAreTheServersAndTheCookieFiles) {
  std::vector<std::string> values = {"left over"};
  ASSERT_TRUE(QORHttpSessionCookieValues(values));
  EXPECT_TRUE(values.empty());

  TempDir dir;
  QORHttpSettings settings = QORHttpSettings::Get();
  settings.cookieFile = dir.Write("cookies.txt",
                                  "127.0.0.1\tFALSE\t/\tFALSE\t0\tLOGIN\tlogin-42\n"
                                  "#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\tHIDDEN\tsecret-7\n");
  QORHttpSettings::Set(settings);
  const Reply csrf = Exchange("GET", Url(kCsrfTarget));
  ASSERT_TRUE(csrf.rawHeaders);
  const std::string sessionId = SessionIdIn(*csrf.rawHeaders);
  ASSERT_FALSE(sessionId.empty());

  ASSERT_TRUE(QORHttpSessionCookieValues(values));
  std::sort(values.begin(), values.end());
  std::vector<std::string> expected = {sessionId, "login-42", "secret-7"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(values, expected);
  // Another thread's session has seen no cookie yet.
  std::thread other([] {
    std::vector<std::string> theirs;
    EXPECT_TRUE(QORHttpSessionCookieValues(theirs));
    EXPECT_TRUE(theirs.empty());
    QORHttpSessionTesting::ResetSession();
  });
  other.join();
}

TEST_F(HttpClientTest, StatusCodeTextAndRawHeaders) {
  struct Case {
    int status;
    const char* text;
    // A 204 answer has no body, whatever the server was told to send.
    bool body;
  };
  // One connection for all: a body sent with the 204 would spoil the answer after it.
  const Case cases[] = {{200, "OK", true}, {204, "No Content", false}, {404, "Not Found", true},
                        {500, "Internal Server Error", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    const std::string sent = "{\"status\":" + std::to_string(c.status) + "}";
    Server().SetFault(mockplm::Fault::ForcedStatus(c.status, sent));
    const std::string expected = c.body ? sent : "";
    const Reply reply = Exchange("POST", Url(kGraphTarget), "Content-Type: application/json\r\n", "{}");
    EXPECT_EQ(reply.sent, 0);
    EXPECT_EQ(reply.statusCode, std::to_string(c.status));
    EXPECT_EQ(reply.statusText, c.text);
    ASSERT_TRUE(reply.rawHeaders);
    EXPECT_EQ(reply.rawHeaders->rfind("HTTP/1.1 " + std::to_string(c.status) + " " + c.text + "\r\n", 0), 0u);
    if (c.body) {
      EXPECT_NE(reply.rawHeaders->find("\r\nContent-Length: " + std::to_string(expected.size()) + "\r\n"),
                std::string::npos);
    }
    EXPECT_TRUE(reply.rawHeaders->ends_with("\r\n\r\n"));
    EXPECT_EQ(reply.downloaded, 0);
    EXPECT_EQ(reply.body, expected);
  }
  EXPECT_EQ(QORHttpSessionTesting::ConnectionsOpened(), 1);
}

TEST_F(HttpClientTest, RefusedHeaderLinesAddNothing) {
  struct Case {
    const char* name;
    std::string lines;
  };
  const Case cases[] = {
      {"CR in value", "X-Bad: a\rb\r\n"},
      {"LF in value", "X-Bad: a\nb\r\n"},
      {"CR in name", "X-B\rad: a\r\n"},
      {"LF in name", "X-B\nad: a\r\n"},
      // A NUL ends the C string, so the line loses its CRLF.
      {"NUL in value", "X-Bad: a\0b\r\n"s},
      {"NUL in name", "X-B\0ad: a\r\n"s},
      {"empty name", ": a\r\n"},
      {"blank in name", "X Bad: a\r\n"},
      {"blank before colon", "X-Bad : a\r\n"},
      {"separator in name", "X(Bad): a\r\n"},
      {"non-ASCII name", "X-B\xc3\xa4" "d: a\r\n"},
      {"missing colon", "X-Bad a\r\n"},
      {"missing CRLF", "X-Bad: a"},
      {"blank line", "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().ClearRequests();
    QORHttpClient client(nullptr, 1, 1);
    // The good line in front must not be added either.
    const std::string lines = "X-Before: 1\r\n" + c.lines;
    EXPECT_NE(client.AddRequestHeaders(lines.c_str(), kCoalesce), 0);
    ASSERT_EQ(client.OpenRequest("GET", Url("/plm/probe").c_str(), QOR_INTERNET_FLAG_KEEP_CONNECTION, nullptr), 0);
    EXPECT_EQ(client.SendRequest(nullptr, 0), 0);
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].HeaderCount("X-Before"), 0);
    EXPECT_EQ(requests[0].HeaderCount("X-Bad"), 0);
  }
}

TEST_F(HttpClientTest, AcceptedHeaderLines) {
  struct Call {
    std::string lines;
    unsigned modifiers;
  };
  struct Case {
    const char* name;
    std::vector<Call> calls;
    const char* header;
    const char* value;
  };
  const Case cases[] = {
      {"value without blank", {{"X-V:v\r\n", kCoalesce}}, "X-V", "v"},
      {"blanks around the value dropped", {{"X-V: \t v w \t\r\n", kCoalesce}}, "X-V", "v w"},
      {"several lines in one call", {{"X-A: 1\r\nX-V: 2\r\n", kCoalesce}}, "X-V", "2"},
      {"repeated name coalesced", {{"X-V: a\r\n", kCoalesce}, {"x-v: b\r\n", kCoalesce}}, "X-V", "a, b"},
      {"coalesced within one call", {{"X-V: a\r\nX-V: b\r\n", kCoalesce}}, "X-V", "a, b"},
      {"repeated name replaced", {{"X-V: a\r\n", 0}, {"X-v: b\r\n", 0}}, "X-V", "b"},
      {"token characters in name", {{"X-!#$%&'*+.^_`|~9: t\r\n", kCoalesce}}, "X-!#$%&'*+.^_`|~9", "t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().ClearRequests();
    QORHttpClient client(nullptr, 1, 1);
    for (const Call& call : c.calls) EXPECT_EQ(client.AddRequestHeaders(call.lines.c_str(), call.modifiers), 0);
    ASSERT_EQ(client.OpenRequest("GET", Url("/plm/probe").c_str(), QOR_INTERNET_FLAG_KEEP_CONNECTION, nullptr), 0);
    EXPECT_EQ(client.SendRequest(nullptr, 0), 0);
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].HeaderCount(c.header), 1);
    EXPECT_EQ(requests[0].Header(c.header), c.value);
  }
}

TEST_F(HttpClientTest, SendRequestTakesExtraHeaderLines) {
  const std::string url = Url("/plm/probe");
  const std::string accepted = "X-Extra: 1\r\n";
  const std::string refused = "X-Refused: a\0b\r\n"s;
  QORHttpClient refusing(nullptr, 1, 1);
  ASSERT_EQ(refusing.OpenRequest("GET", url.c_str(), QOR_INTERNET_FLAG_KEEP_CONNECTION, nullptr), 0);
  // With a length given, the NUL itself is seen and refused.
  EXPECT_NE(refusing.SendRequest(refused.data(), refused.size()), 0);
  EXPECT_TRUE(Requests().empty());

  QORHttpClient client(nullptr, 1, 1);
  ASSERT_EQ(client.OpenRequest("GET", url.c_str(), QOR_INTERNET_FLAG_KEEP_CONNECTION, nullptr), 0);
  EXPECT_EQ(client.SendRequest(accepted.data(), accepted.size()), 0);
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Header("X-Extra"), "1");
}

TEST_F(HttpClientTest, TrailingProtocolVersionIsRemovedFromTheUrl) {
  const Reply reply = Exchange("GET", Url(kCsrfTarget) + " HTTP/1.1");
  EXPECT_EQ(reply.statusCode, "200");
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, kCsrfTarget);
}

TEST_F(HttpClientTest, UrlsThatCannotBeSentAreRefused) {
  const std::string origin = Server().Origin();
  const std::string cases[] = {
      "",
      "ftp://127.0.0.1/file",
      "file:///etc/hosts",
      "127.0.0.1" + std::string(kCsrfTarget),
      origin + "/plm/a b",
      origin + "/plm/a\tb",
      origin + "/plm/a\x01",
      origin + "/plm/a\x7f",
      origin + kCsrfTarget + " HTTP/1.0",
  };
  for (const std::string& url : cases) {
    SCOPED_TRACE(url);
    QORHttpClient client(nullptr, 1, 1);
    EXPECT_NE(client.OpenRequest("GET", url.c_str(), QOR_INTERNET_FLAG_KEEP_CONNECTION, nullptr), 0);
    EXPECT_NE(client.SendRequest(nullptr, 0), 0);
    Reply reply;
    ReadAnswer(client, reply);
    EXPECT_FALSE(reply.statusCode);
    EXPECT_NE(reply.downloaded, 0);
  }
  QORHttpClient client(nullptr, 1, 1);
  EXPECT_NE(client.OpenRequest("GET", nullptr, QOR_INTERNET_FLAG_KEEP_CONNECTION, nullptr), 0);
  EXPECT_NE(client.OpenRequest("GE T", Url(kCsrfTarget).c_str(), QOR_INTERNET_FLAG_KEEP_CONNECTION, nullptr), 0);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(HttpClientTest, BodyMustMatchItsAnnouncedLength) {
  QORHttpClient client(nullptr, 1, 1);
  ASSERT_EQ(client.OpenRequest("POST", Url(kGraphTarget).c_str(), QOR_INTERNET_FLAG_KEEP_CONNECTION, nullptr), 0);
  ASSERT_EQ(client.BeginSendRequest(0, 4), 0);
  EXPECT_EQ(client.SendRawData("ab", 2), 0);
  EXPECT_NE(client.SendRawData("cde", 3), 0);
  EXPECT_NE(client.CloseRequest(), 0);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(HttpClientTest, ConnectionRefusedFailsTheExchange) {
  const ClosedPort closed;
  const Reply reply = Exchange("GET", closed.Url(kCsrfTarget));
  EXPECT_NE(reply.sent, 0);
  EXPECT_FALSE(reply.statusCode);
  EXPECT_FALSE(reply.rawHeaders);
  EXPECT_NE(reply.downloaded, 0);
}

TEST_F(HttpClientTest, ConnectionCutMidBodyFailsTheDownload) {
  Server().SetFault(mockplm::Fault::CloseMidBody());
  const Reply reply = Exchange("POST", Url(kGraphTarget), "Content-Type: application/json\r\n", "{}");
  EXPECT_NE(reply.sent, 0);
  EXPECT_EQ(reply.statusCode, "200");
  EXPECT_NE(reply.downloaded, 0);
}

TEST_F(HttpClientTest, TotalTimeoutEndsASlowExchange) {
  QORHttpSettings settings = QORHttpSettings::Get();
  settings.totalTimeoutMs = 300;
  QORHttpSettings::Set(settings);
  Server().SetFault(mockplm::Fault::Delay(3000));
  const auto start = std::chrono::steady_clock::now();
  const Reply reply = Exchange("GET", Url(kCsrfTarget));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_NE(reply.sent, 0);
  EXPECT_NE(reply.downloaded, 0);
  EXPECT_LT(elapsed, std::chrono::milliseconds(2500));
}

TEST_F(HttpClientTest, DownloadAsTextHandsOverTheBufferTheObserverSaw) {
  const char* observed = nullptr;
  QORHttpClient::SetObserver([&observed](const QORHttpExchange& exchange) { observed = exchange.responseBody.data(); });
  constexpr std::size_t kSpare = 64;
  QORHttpClient client(nullptr, 1, 1);
  client.SpareAnswerBytes(kSpare);
  QORUnicodeString body("kept while no answer came");
  EXPECT_NE(client.Download(body), 0);
  EXPECT_EQ(body.Str(), "kept while no answer came");
  ASSERT_EQ(client.OpenRequest("GET", Url(kCsrfTarget).c_str(), QOR_INTERNET_FLAG_KEEP_CONNECTION, nullptr), 0);
  ASSERT_EQ(client.SendRequest(nullptr, 0), 0);
  QORHttpClient::SetObserver(nullptr);

  ASSERT_EQ(client.Download(body), 0);
  EXPECT_NE(body.Str().find("\"csrf\""), std::string::npos);
  EXPECT_EQ(body.ConvertToChar(), observed);
  EXPECT_GE(body.Capacity() - body.GetLengthInByte(), kSpare);
  // Like a read from the connection, the download consumed the body.
  QORUnicodeString again;
  ASSERT_EQ(client.Download(again), 0);
  EXPECT_TRUE(again.IsEmpty());
  EXPECT_GE(again.Capacity(), kSpare);
}

// The flags of the mapping that holds `address`, as /proc/self/smaps lists them ("rd wr mr
// ... hg"); empty when no mapping holds it.
std::string MappingFlags(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  std::string line;
  while (std::getline(smaps, line)) {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    // A mapping's first line: "start-end perms offset dev inode path".
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " ", &start, &end) == 2) {
      inside = start <= at && at < end;
      continue;
    }
    if (inside && line.starts_with("VmFlags:")) return line.substr(8);
  }
  return {};
}

TEST_F(HttpClientTest, ALargeAnswerArrivesInMemoryAdvisedForHugePages) {
  if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled")) {
    GTEST_SKIP() << "the kernel has no transparent huge pages";
  }
  // Larger than any block that malloc would place in its shared heap.
  constexpr std::size_t kBytes = std::size_t{40} << 20;
  const std::string forced = R"({"graphs":[)" + std::string(kBytes, ' ') + "]}";
  struct Case {
    const char* name;
    mockplm::Fault fault;
    std::string acceptLine;
    std::size_t size;
  };
  // Announced, the body is reserved once; compressed, it grows as it is decoded.
  const Case cases[] = {
      {"announced by its length", mockplm::Fault::PaddedAnswer(static_cast<int>(kBytes)),
       "Accept-Encoding: identity\r\n", kBytes},
      {"growing while it is decoded", mockplm::Fault::ForcedStatus(200, forced), "", forced.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().SetFault(c.fault);
    QORHttpClient client(nullptr, 1, 1);
    const std::string lines = "Content-Type: application/json\r\n" + c.acceptLine;
    ASSERT_EQ(client.AddRequestHeaders(lines.c_str(), kCoalesce), 0);
    ASSERT_EQ(client.OpenRequest("POST", Url(kGraphTarget).c_str(), QOR_INTERNET_FLAG_KEEP_CONNECTION, nullptr), 0);
    ASSERT_EQ(client.BeginSendRequest(0, 2), 0);
    ASSERT_EQ(client.SendRawData("{}", 2), 0);
    ASSERT_EQ(client.CloseRequest(), 0);
    QORUnicodeString body;
    ASSERT_EQ(client.Download(body), 0);
    ASSERT_EQ(body.GetLengthInByte(), c.size);
    EXPECT_TRUE(body.View().starts_with(R"({"graphs":[)"));
    EXPECT_TRUE(body.View().ends_with("}"));
    // Every page of it, the first and the last too: advice on a part would split the mapping,
    // and a split mapping cannot grow in place.
    const char* const text = body.ConvertToChar();
    for (const char* at : {text, text + body.GetLengthInByte() / 2, text + body.GetLengthInByte()}) {
      const std::string flags = MappingFlags(at);
      ASSERT_FALSE(flags.empty());
      EXPECT_NE((" " + flags + " ").find(" hg "), std::string::npos) << flags;
    }
  }
}

TEST_F(HttpClientTest, ObserverSeesMethodUrlAndBodiesButNoHeaders) {
  std::vector<KeptExchange> seen;
  QORHttpClient::SetObserver([&seen](const QORHttpExchange& exchange) { seen.emplace_back(exchange); });
  const std::string secret = "header-secret-4711";
  const Reply csrf = Exchange("GET", Url(kCsrfTarget), "X-Secret: " + secret + "\r\n");
  ASSERT_TRUE(csrf.rawHeaders);
  const std::string sessionId = SessionIdIn(*csrf.rawHeaders);
  const std::string body = "{ \"graphRequests\":[] }";
  Exchange("POST", Url(kGraphTarget), "Content-Type: application/json\r\n"s + qorwire::kCsrfTokenHeader + ": wrong\r\n",
           body);
  const ClosedPort closed;
  const std::string refusedUrl = closed.Url("/x");
  Exchange("GET", refusedUrl);
  QORHttpClient::SetObserver(nullptr);
  Exchange("GET", Url(kCsrfTarget));

  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].url, Url(kCsrfTarget));
  EXPECT_EQ(seen[0].requestBody, "");
  EXPECT_EQ(seen[0].statusCode, 200);
  EXPECT_EQ(seen[0].statusText, "OK");
  EXPECT_EQ(seen[0].responseBody, csrf.body);
  EXPECT_TRUE(seen[0].completed);
  EXPECT_EQ(seen[1].method, "POST");
  EXPECT_EQ(seen[1].url, Url(kGraphTarget));
  EXPECT_EQ(seen[1].requestBody, body);
  EXPECT_EQ(seen[1].statusCode, 403);
  EXPECT_TRUE(seen[1].completed);
  EXPECT_EQ(seen[2].url, refusedUrl);
  EXPECT_EQ(seen[2].statusCode, 0);
  EXPECT_FALSE(seen[2].completed);
  for (const KeptExchange& exchange : seen) {
    for (const std::string* text : {&exchange.method, &exchange.url, &exchange.requestBody, &exchange.statusText,
                                    &exchange.responseBody}) {
      EXPECT_EQ(text->find(secret), std::string::npos);
      EXPECT_EQ(text->find(sessionId), std::string::npos);
    }
    EXPECT_TRUE(exchange.sentHeaderLines.empty());
    EXPECT_TRUE(exchange.receivedHeaderLines.empty());
  }
}

TEST_F(HttpClientTest, ObserverThatAsksSeesTheHeaderLinesOnTheWire) {
  std::vector<KeptExchange> seen;
  QORHttpClient::SetObserver([&seen](const QORHttpExchange& exchange) { seen.emplace_back(exchange); },
                             QORHttpObserverView::kWithHeaders);
  // The answer as it is, so that the bytes on the wire are the body's.
  const Reply csrf = Exchange("GET", Url(kCsrfTarget), "X-Probe: get\r\nAccept-Encoding: identity\r\n");
  ASSERT_TRUE(csrf.rawHeaders);
  const std::string sessionId = SessionIdIn(*csrf.rawHeaders);
  ASSERT_FALSE(sessionId.empty());
  const std::string body = "{ \"graphRequests\":[] }";
  const Reply graphs = Exchange("POST", Url(kGraphTarget), AuthorisedHeaders(), body);
  ASSERT_EQ(graphs.statusCode, "200");

  ASSERT_EQ(seen.size(), 2u);
  const auto has = [](const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  const std::string host = "Host: 127.0.0.1:" + std::to_string(Server().Port());
  ASSERT_FALSE(seen[0].sentHeaderLines.empty());
  EXPECT_EQ(seen[0].sentHeaderLines.front(), "GET /plm/resources/v1/application/CSRF HTTP/1.1");
  EXPECT_TRUE(has(seen[0].sentHeaderLines, host));
  EXPECT_TRUE(has(seen[0].sentHeaderLines, "X-Probe: get"));
  ASSERT_FALSE(seen[0].receivedHeaderLines.empty());
  EXPECT_EQ(seen[0].receivedHeaderLines.front(), "HTTP/1.1 200 OK");
  EXPECT_EQ(seen[0].bytesSent, 0);
  EXPECT_EQ(seen[0].bytesReceived, static_cast<long long>(csrf.body.size()));
  // The cookie that the session's engine adds is among the lines sent, as it went.
  EXPECT_EQ(seen[1].sentHeaderLines.front(), "POST " + kGraphTarget + " HTTP/1.1");
  EXPECT_TRUE(has(seen[1].sentHeaderLines, "Cookie: JSESSIONID=" + sessionId));
  EXPECT_TRUE(has(seen[1].sentHeaderLines, "SecurityContext: " + Server().GetOptions().securityContext));
  EXPECT_TRUE(has(seen[1].receivedHeaderLines, "Content-Length: " + std::to_string(graphs.body.size())));
  EXPECT_EQ(seen[1].bytesSent, static_cast<long long>(body.size()));
  EXPECT_EQ(seen[1].bytesReceived, static_cast<long long>(graphs.body.size()));
  EXPECT_GT(seen[1].seconds, 0.0);
  for (const QORHttpExchange& exchange : seen) {
    for (const auto* lines : {&exchange.sentHeaderLines, &exchange.receivedHeaderLines}) {
      for (const std::string& line : *lines) EXPECT_FALSE(line.empty() || line.ends_with('\r')) << line;
    }
  }
}

TEST_F(HttpClientTest, ProgressHookSeesTheBytesArriveThenTheEnd) {
  const std::string body = "{ \"graphRequests\":[] }";
  ASSERT_EQ(Exchange("GET", Url(kCsrfTarget)).sent, 0);
  const std::size_t answerSize = Exchange("POST", Url(kGraphTarget), AuthorisedHeaders(), body).body.size();
  ASSERT_GT(answerSize, 2u);
  // A byte every 10 ms, so that the hook sees the answer come in.
  Server().SetFault(mockplm::Fault::Drip(100));

  std::vector<QORHttpProgress> calls;
  QORHttpClient::SetProgressHook([&calls](const QORHttpProgress& progress) { calls.push_back(progress); });
  const Reply graphs = Exchange("POST", Url(kGraphTarget), AuthorisedHeaders(), body);
  QORHttpClient::SetProgressHook(nullptr);
  ASSERT_EQ(graphs.body.size(), answerSize);
  Exchange("GET", Url(kCsrfTarget));

  ASSERT_GE(calls.size(), 3u);
  const auto size = static_cast<long long>(answerSize);
  bool midway = false;
  for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
    EXPECT_FALSE(calls[i].finished);
    EXPECT_LE(calls[i].bytesReceived, calls[i + 1].bytesReceived);
    EXPECT_LE(calls[i].seconds, calls[i + 1].seconds);
    if (calls[i].bytesReceived > 0 && calls[i].bytesReceived < size) {
      midway = true;
      EXPECT_EQ(calls[i].bytesExpected, size);
    }
  }
  EXPECT_TRUE(midway);
  EXPECT_TRUE(calls.back().finished);
  EXPECT_EQ(calls.back().bytesReceived, size);
  EXPECT_EQ(calls.back().bytesSent, static_cast<long long>(body.size()));
  EXPECT_GT(calls.back().seconds, 0.0);
}

TEST_F(HttpClientTest, HttpsNeedsATrustedCertificate) {
  const TlsMaterial tls;
  ASSERT_TRUE(tls.Ok()) << tls.Error();
  mockplm::MockPlmServer server(HttpsServerOptions(tls));
  ASSERT_TRUE(server.Start());
  const std::string url = server.Origin() + kCsrfTarget;
  ASSERT_EQ(url.rfind("https://127.0.0.1:", 0), 0u);

  const Reply untrusted = Exchange("GET", url);
  EXPECT_NE(untrusted.sent, 0);
  EXPECT_NE(untrusted.downloaded, 0);
  EXPECT_TRUE(server.Requests().empty());

  QORHttpSettings settings = QORHttpSettings::Get();
  settings.caBundle = tls.File("ca.pem");
  QORHttpSettings::Set(settings);
  const Reply trusted = Exchange("GET", url);
  EXPECT_EQ(trusted.sent, 0);
  EXPECT_EQ(trusted.statusCode, "200");
  EXPECT_EQ(trusted.downloaded, 0);
  EXPECT_NE(trusted.body.find(server.LastToken()), std::string::npos);
  QORHttpSessionTesting::ResetSession();
}

TEST_F(HttpClientTest, AnswerLimitStopsTheReading) {
  constexpr std::size_t kLimit = std::size_t{1} << 20;
  // The answer is made from a request's ids; a body of exactly the limit is forced instead.
  const std::string atLimit = R"({"graphs":[)" + std::string(kLimit - 13, ' ') + "]}";
  const mockplm::Fault endless = mockplm::Fault::EndlessAnswer();
  const auto forced = [](std::string body) { return mockplm::Fault::ForcedStatus(200, std::move(body)); };
  struct Case {
    const char* name;
    mockplm::Fault fault;
    // The request's Accept-Encoding line; empty: the client's own.
    std::string acceptLine;
    // Given to LimitAnswer, and the settings' limit.
    std::optional<std::size_t> clientLimit;
    std::size_t settingsLimit;
    bool completes;
    // The Content-Encoding of the answer; empty: none.
    std::string coding;
    // The answer announced its length past the limit, so none of it was read.
    bool refusedUnread = false;
  };
  const Case cases[] = {
      {"endless, plain", endless, "Accept-Encoding: identity\r\n", std::nullopt, kLimit, false, ""},
      {"endless, a gzip bomb", endless, "Accept-Encoding: gzip\r\n", std::nullopt, kLimit, false, "gzip"},
      {"endless, a Brotli bomb", endless, "", std::nullopt, kLimit, false, "br"},
      {"exactly the limit", forced(atLimit), "", std::nullopt, kLimit, true, "br"},
      {"one byte past it", forced(atLimit + " "), "", std::nullopt, kLimit, false, "br"},
      {"one byte past it, plain", forced(atLimit + " "), "Accept-Encoding: identity\r\n", std::nullopt, kLimit,
       false, "", true},
      {"the client's limit under the settings'", forced(atLimit), "", kLimit - 1, 4 * kLimit, false, "br"},
      {"the settings' limit under the client's", forced(atLimit), "", 4 * kLimit, kLimit - 1, false, "br"},
      {"the client's limit at the answer", forced(atLimit), "", kLimit, 4 * kLimit, true, "br"},
  };
  // A server of its own: one that earlier tests used may still finish their delayed answers,
  // which its count of compressed answers would take for this test's.
  mockplm::Options options;
  options.dataset = mockplm::SampleDataset();
  mockplm::MockPlmServer server(options);
  ASSERT_TRUE(server.Start());
  std::vector<KeptExchange> seen;
  QORHttpClient::SetObserver([&seen](const QORHttpExchange& exchange) { seen.emplace_back(exchange); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QORHttpSettings settings = QORHttpSettings::Get();
    settings.maxAnswerBytes = c.settingsLimit;
    // An endless answer that the limit failed to stop ends here.
    settings.totalTimeoutMs = 20000;
    QORHttpSettings::Set(settings);
    server.SetFault(c.fault);
    seen.clear();
    const long compressedBefore = server.CompressedAnswers();
    const Reply reply =
        Exchange("POST", server.Origin() + kGraphTarget, "Content-Type: application/json\r\n" + c.acceptLine, "{}", c.clientLimit);
    EXPECT_EQ(reply.statusCode, "200");
    ASSERT_TRUE(reply.rawHeaders);
    const bool encoded = reply.rawHeaders->find("\r\nContent-Encoding: ") != std::string::npos;
    EXPECT_EQ(encoded, !c.coding.empty());
    if (encoded) {
      EXPECT_NE(reply.rawHeaders->find("\r\nContent-Encoding: " + c.coding + "\r\n"), std::string::npos);
    }
    EXPECT_EQ(server.CompressedAnswers() - compressedBefore, encoded ? 1 : 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].answerTooLarge, !c.completes);
    if (c.completes) {
      EXPECT_EQ(reply.sent, 0);
      EXPECT_EQ(reply.downloaded, 0);
      EXPECT_EQ(reply.body, c.fault.Text());
      EXPECT_EQ(reply.error, "");
      continue;
    }
    const std::size_t limit = std::min(c.clientLimit.value_or(SIZE_MAX), c.settingsLimit);
    EXPECT_NE(reply.sent, 0);
    EXPECT_NE(reply.downloaded, 0);
    const std::string passed = "the answer passed the limit of " + std::to_string(limit) + " bytes";
    EXPECT_EQ(seen[0].error, reply.error);
    if (c.refusedUnread) {
      EXPECT_EQ(reply.error, passed + ": it announced " + std::to_string(atLimit.size() + 1) +
                                 " bytes, of which none was read");
      EXPECT_EQ(seen[0].failure, QORHttpFailure::kAnnouncedTooLarge);
      EXPECT_EQ(seen[0].bytesReceived, 0);
      continue;
    }
    EXPECT_EQ(reply.error, passed);
    EXPECT_EQ(seen[0].failure, QORHttpFailure::kAnswerTooLarge);
    EXPECT_TRUE(seen[0].responseBody.size() <= limit);
  }
}

TEST_F(HttpClientTest, CompressedAndPlainAnswersAreTheSame) {
  mockplm::Options plainOptions;
  plainOptions.dataset = mockplm::SampleDataset();
  plainOptions.compress = false;
  mockplm::MockPlmServer plain(plainOptions);
  ASSERT_TRUE(plain.Start());
  std::string body = "{\"graphRequests\":[";
  for (const mockplm::Graph& graph : mockplm::SampleDataset().graphs)
    body += "{\"id\":\"" + graph.versions.back().id + "\"},";
  body.back() = ']';
  body += "}";

  struct Case {
    const char* name;
    mockplm::MockPlmServer* server;
    std::string acceptLine;
    // The Content-Encoding of both answers; empty: none.
    std::string coding;
  };
  const Case cases[] = {
      {"the client's own list", &Server(), "", "br"},
      {"gzip only", &Server(), "Accept-Encoding: gzip\r\n", "gzip"},
      {"nothing but identity", &Server(), "Accept-Encoding: identity\r\n", ""},
      {"a server that does not compress", &plain, "", ""},
  };
  std::optional<std::string> firstAnswer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.server->ClearRequests();
    const std::string origin = c.server->Origin();
    const Reply csrf = Exchange("GET", origin + kCsrfTarget, c.acceptLine);
    const Reply graphs = Exchange("POST", origin + kGraphTarget, c.acceptLine + AuthorisedHeaders(*c.server), body);
    for (const Reply* reply : {&csrf, &graphs}) {
      EXPECT_EQ(reply->statusCode, "200");
      ASSERT_TRUE(reply->rawHeaders);
      const std::string expected = c.coding.empty() ? "" : "\r\nContent-Encoding: " + c.coding + "\r\n";
      EXPECT_EQ(reply->rawHeaders->find(c.coding.empty() ? "\r\nContent-Encoding:" : expected) != std::string::npos,
                !c.coding.empty());
    }
    EXPECT_NE(csrf.body.find(c.server->LastToken()), std::string::npos);
    EXPECT_NE(graphs.body.find("\"graphs\""), std::string::npos);
    if (!firstAnswer) firstAnswer = graphs.body;
    EXPECT_EQ(graphs.body, *firstAnswer);
    const auto requests = c.server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    if (c.acceptLine.empty()) {
      const std::string accepted = requests[0].Header("Accept-Encoding");
      EXPECT_NE(accepted.find("gzip"), std::string::npos) << accepted;
      EXPECT_NE(accepted.find("br"), std::string::npos) << accepted;
    }
  }
  QORHttpSessionTesting::ResetSession();
}

TEST_F(HttpClientTest, FailedExchangesSayWhyAndNoSecret) {
  const std::string secret = "header-secret-0815";
  const TlsMaterial tls;
  ASSERT_TRUE(tls.Ok()) << tls.Error();
  mockplm::MockPlmServer untrusted(HttpsServerOptions(tls));
  ASSERT_TRUE(untrusted.Start());
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string url;
    std::string cause;
  };
  const ClosedPort closed;
  const Case cases[] = {
      {"refused", [] {}, closed.Url(kCsrfTarget), "(Connection refused)"},
      {"timed out",
       [] {
         QORHttpSettings settings = QORHttpSettings::Get();
         settings.totalTimeoutMs = 300;
         QORHttpSettings::Set(settings);
         Server().SetFault(mockplm::Fault::Delay(3000));
       },
       Url(kCsrfTarget), "Operation timed out after "},
      {"cut mid body", [] { Server().SetFault(mockplm::Fault::CloseMidBody()); }, Url(kGraphTarget),
       "transfer closed with"},
      {"reset mid body", [] { Server().SetFault(mockplm::Fault::ResetMidBody()); }, Url(kGraphTarget),
       "Connection reset by peer"},
      // Well-formed chunks that stop before the last one, compressed or not.
      {"chunked, cut short", [] { Server().SetFault(mockplm::Fault::ChunkedCutShort()); }, Url(kGraphTarget),
       "transfer closed with outstanding read data remaining"},
      {"untrusted certificate", [] {}, untrusted.Origin() + kCsrfTarget, "SSL certificate problem: "},
      {"over the limit",
       [] {
         QORHttpSettings settings = QORHttpSettings::Get();
         settings.maxAnswerBytes = 10;
         QORHttpSettings::Set(settings);
       },
       Url(kCsrfTarget), "the answer passed the limit of 10 bytes"},
  };
  std::vector<KeptExchange> seen;
  QORHttpClient::SetObserver([&seen](const QORHttpExchange& exchange) { seen.emplace_back(exchange); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    const bool post = c.url.find(qorwire::kVersionGraphPath) != std::string::npos;
    // A POST goes in a session, or the server refuses it before its fault applies.
    if (post) {
      ASSERT_EQ(Exchange("GET", Url(kCsrfTarget)).statusCode, "200");
    }
    seen.clear();
    const std::string headers = "X-Secret: " + secret + "\r\n" + AuthorisedHeaders();
    const Reply reply = post ? Exchange("POST", c.url, headers, "{\"graphRequests\":[{\"id\":\"x\"}]}")
                             : Exchange("GET", c.url, headers);
    QORHttpSettings::Set(QORHttpSettings{});
    Server().ClearFault();
    EXPECT_NE(reply.downloaded, 0);
    EXPECT_NE(reply.error.find(c.cause), std::string::npos) << reply.error;
    EXPECT_EQ(reply.error.find(secret), std::string::npos);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].completed);
    EXPECT_EQ(seen[0].error, reply.error);
  }
  const Reply whole = Exchange("GET", Url(kCsrfTarget));
  EXPECT_EQ(whole.downloaded, 0);
  EXPECT_EQ(whole.error, "");
  QORHttpSessionTesting::ResetSession();
}

TEST_F(HttpClientTest, LoopbackNeverGoesThroughAProxy) {
  mockplm::MockPlmServer proxy(mockplm::Options{});
  ASSERT_TRUE(proxy.Start());
  mockplm::Options v6Options;
  v6Options.host = "::1";
  mockplm::MockPlmServer v6(v6Options);
  ASSERT_TRUE(v6.Start());
  mockplm::Options otherOptions;
  otherOptions.host = "127.0.0.2";
  mockplm::MockPlmServer other(otherOptions);
  ASSERT_TRUE(other.Start());
  const TlsMaterial tls;
  ASSERT_TRUE(tls.Ok()) << tls.Error();
  mockplm::MockPlmServer secure(HttpsServerOptions(tls));
  ASSERT_TRUE(secure.Start());
  QORHttpSettings settings = QORHttpSettings::Get();
  settings.caBundle = tls.File("ca.pem");
  QORHttpSettings::Set(settings);

  struct Case {
    const char* variable;
    std::string url;
    // The loopback server that must get the request; null: the host is not loopback and
    // the proxy must get it.
    mockplm::MockPlmServer* direct;
  };
  const std::string port = std::to_string(Server().Port());
  const std::string securePort = std::to_string(secure.Port());
  const std::vector<Case> cases = {
      {"http_proxy", Url("/plm/probe"), &Server()},
      {"http_proxy", "http://localhost:" + port + "/plm/probe", &Server()},
      {"http_proxy", "http://LocalHost:" + port + "/plm/probe", &Server()},
      {"http_proxy", v6.Origin() + "/plm/probe", &v6},
      {"http_proxy", other.Origin() + "/plm/probe", &other},
      {"ALL_PROXY", Url("/plm/probe"), &Server()},
      {"ALL_PROXY", v6.Origin() + "/plm/probe", &v6},
      {"https_proxy", secure.Origin() + "/plm/probe", &secure},
      {"HTTPS_PROXY", "https://localhost:" + securePort + "/plm/probe", &secure},
      {"ALL_PROXY", secure.Origin() + "/plm/probe", &secure},
      {"http_proxy", "http://plm.example/plm/probe", nullptr},
      {"ALL_PROXY", "http://plm.example/plm/probe", nullptr},
      {"https_proxy", "https://plm.example/plm/probe", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + " " + c.url);
    ProxyVariables variables;
    variables.Use(c.variable, proxy.Origin());
    QORHttpSessionTesting::ResetSession();
    proxy.ClearRequests();
    const long proxiedBefore = proxy.ConnectionsAccepted();
    if (c.direct != nullptr) c.direct->ClearRequests();
    const Reply reply = Exchange("GET", c.url);
    const long proxied = proxy.ConnectionsAccepted() - proxiedBefore;
    if (c.direct != nullptr) {
      EXPECT_EQ(reply.statusCode, "404");
      EXPECT_EQ(proxied, 0);
      EXPECT_TRUE(proxy.Requests().empty());
      EXPECT_EQ(c.direct->Requests().size(), 1u);
      continue;
    }
    // Other hosts keep the environment's proxy: it gets the request (or, for https, the
    // tunnel's CONNECT) and nothing leaves this machine.
    EXPECT_EQ(proxied, 1);
    if (c.url.starts_with("http:")) {
      const auto requests = proxy.Requests();
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].target, c.url);
    }
  }
  QORHttpSessionTesting::ResetSession();
}

TEST(HttpUrl, SplitsAsTheClientReadsIt) {
  struct Case {
    const char* url;
    QORHttpUrlParts parts;
  };
  const Case accepted[] = {
      {"http://127.0.0.1:8080/plm", {"http", "127.0.0.1", "8080"}},
      {"HTTPS://Plm.Example/plm", {"https", "Plm.Example", ""}},
      {"http://[::1]:80/", {"http", "[::1]", "80"}},
      {"http://127.1:8080/", {"http", "127.0.0.1", "8080"}},
      {"http://127.0.0.1:/plm", {"http", "127.0.0.1", ""}},
      {"http://plm%2Eexample:81/", {"http", "plm.example", "81"}},
      // What a joined URL turns into when a piece holds "@", "?" or "#".
      {"http://user:secret@127.0.0.1:81/plm", {"http", "127.0.0.1", "81"}},
      {"http://127.0.0.1:81?:82/plm", {"http", "127.0.0.1", "81"}},
      {"http://127.0.0.1#:82/plm", {"http", "127.0.0.1", ""}},
  };
  for (const Case& c : accepted) {
    SCOPED_TRACE(c.url);
    QORHttpUrlParts parts;
    ASSERT_TRUE(QORHttpSplitUrl(c.url, parts));
    EXPECT_EQ(parts.scheme, c.parts.scheme);
    EXPECT_EQ(parts.host, c.parts.host);
    EXPECT_EQ(parts.port, c.parts.port);
  }
  const char* const refused[] = {
      "", "127.0.0.1:8080/plm", "http://a b:80/", "http://a\tb:80/", "http://x:99999/", "http://:80/",
      "http://x:80 80/", "nosuch://x/",
  };
  for (const char* url : refused) {
    SCOPED_TRACE(url);
    QORHttpUrlParts parts{"left", "over", "here"};
    EXPECT_FALSE(QORHttpSplitUrl(url, parts));
  }
  QORHttpUrlParts parts;
  EXPECT_FALSE(QORHttpSplitUrl(nullptr, parts));
}

}  // namespace

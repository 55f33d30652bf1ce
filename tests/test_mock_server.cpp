// The mock PLM server on its own: sessions and tokens, the rules of the version-graph
// resource, its answers, its fault modes, its datasets and its program.
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <simdjson.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "MockPlmServer.h"
#include "QORHvkWireFormat.h"
#include "Sanitizers.h"
#include "ServerProgram.h"
#include "TestEnv.h"

namespace {

using namespace std::string_literals;

// What the server receives below its URI "/plm".
const std::string kCsrfTarget = std::string("/plm") + qorwire::kCsrfPath;
const std::string kGraphTarget = "/plm" + qorwire::VersionGraphTarget();
// The servers whose graph requests must pass the context check are set up with this value, and
// PostGraphs sends it by default, so a test that wants a context refusal has to pass another value
// or std::nullopt.
constexpr const char* kContext = "ctx-mock-test";
// An id that JSON has to escape: quotes, a backslash, control characters.
const std::string kAwkwardId = "q\"u\\o\x01t\ne\t\x1f"s;

// The tests depend on this order and shape. V1, V2 and V3 have none, one and two ancestors, the
// two under different semantics, G2 holds a single version, and the third graph needs JSON
// escaping in both its vid and its version id.
mockplm::Dataset TestDataset() {
  mockplm::Dataset data;
  data.graphs.push_back({"G1", {{"V1", {}}, {"V2", {{"V1", "Revision"}}}, {"V3", {{"V2", "Revision"}, {"V1", "Duplicate"}}}}});
  data.graphs.push_back({"G2", {{"W1", {}}}});
  data.graphs.push_back({"G\"3\\", {{kAwkwardId, {}}}});
  return data;
}

// The JSON text of a request for `ids`, escaped as a careful client would.
std::string GraphRequest(const std::vector<std::string>& ids) {
  std::string body = "{\"graphRequests\":[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) body += ',';
    body += "{\"id\":\"";
    for (const char c : ids[i]) {
      char escaped[8];
      if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
        std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
        body += escaped;
      } else {
        body += c;
      }
    }
    body += "\"}";
  }
  return body + "]}";
}

// What a graph request needs from an earlier CSRF GET. The cookie is the bare name=value pair,
// ready for a Cookie header, and PostGraphs leaves out the header of a member that is empty.
struct Session {
  std::string cookie;
  std::string token;
};

// One server serves the whole suite, so its sessions outlive a single test, while faults and
// recorded requests are cleared before each one. The tests open a session with OpenSession, hand
// it to PostGraphs and then inspect the answer or what the server recorded.
class MockServerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    mockplm::Options options;
    options.securityContext = kContext;
    options.dataset = TestDataset();
    s_server = std::make_unique<mockplm::MockPlmServer>(options);
    ASSERT_TRUE(s_server->Start());
  }
  static void TearDownTestSuite() { s_server.reset(); }
  void SetUp() override {
    s_server->ClearFault();
    s_server->ClearRequests();
  }
  // Runs even when an ASSERT has left the test body early, so a fault set there does not stay on
  // the shared server.
  void TearDown() override { s_server->ClearFault(); }

  static mockplm::MockPlmServer& Server() { return *s_server; }
  // Each call makes a new client, so no connection or setting carries over from one request to the
  // next and cookies travel only when a test passes them.
  static httplib::Client Client() { return httplib::Client(Server().Origin()); }

  // A CSRF GET, in the session of `cookie` when one is given.
  static Session OpenSession(const std::string& cookie = "") {
    httplib::Headers headers;
    if (!cookie.empty()) headers.emplace("Cookie", cookie);
    const httplib::Result result = Client().Get(kCsrfTarget, headers);
    EXPECT_TRUE(result);
    // A function that returns a value cannot use ASSERT, which returns void. A failed exchange is
    // therefore reported by the EXPECT above and yields an empty Session.
    if (!result) return {};
    EXPECT_EQ(result->status, 200);
    const std::string setCookie = result->get_header_value("Set-Cookie");
    simdjson::dom::parser parser;
    // The view points into the parser's memory, so the token is copied into a std::string before
    // the parser goes out of scope.
    std::string_view token;
    EXPECT_EQ(parser.parse(result->body)["csrf"]["value"].get_string().get(token), simdjson::SUCCESS);
    // "JSESSIONID=abc; Path=/; HttpOnly" is cut to "JSESSIONID=abc". Without a semicolon find
    // gives npos and substr keeps the whole value.
    return {setCookie.substr(0, setCookie.find(';')), std::string(token)};
  }

  // Passing std::nullopt omits the context header, whereas an empty string would send it with an
  // empty value. No status is checked here, because callers use this for refusals as well as for
  // accepted requests.
  static httplib::Result PostGraphs(const std::string& body, const Session& session,
                                    const std::optional<std::string>& context = kContext) {
    httplib::Headers headers;
    if (!session.cookie.empty()) headers.emplace("Cookie", session.cookie);
    if (!session.token.empty()) headers.emplace(qorwire::kCsrfTokenHeader, session.token);
    if (context) headers.emplace(qorwire::kSecurityContextHeader, *context);
    return Client().Post(kGraphTarget, headers, body, "application/json");
  }

 private:
  static std::unique_ptr<mockplm::MockPlmServer> s_server;
};
std::unique_ptr<mockplm::MockPlmServer> MockServerTest::s_server;

TEST_F(MockServerTest, CsrfKeepsTheSessionAndRenewsTheToken) {
  const Session first = OpenSession();
  // With a start position of 0, rfind can match nowhere but at the beginning, so this is a prefix
  // test. The token test below fixes the length at 32 characters.
  ASSERT_EQ(first.cookie.rfind("JSESSIONID=", 0), 0u);
  EXPECT_EQ(first.token.size(), 32u);
  const Session second = OpenSession(first.cookie);
  EXPECT_EQ(second.cookie, first.cookie);
  EXPECT_NE(second.token, first.token);
  // Has to come before the next OpenSession call, which asks the server for yet another token.
  EXPECT_EQ(Server().LastToken(), second.token);
  EXPECT_NE(OpenSession().cookie, first.cookie);

  const httplib::Result result = Client().Get(kCsrfTarget);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
  EXPECT_NE(result->get_header_value("Set-Cookie").find("; Path=/; HttpOnly"), std::string::npos);
  simdjson::dom::parser parser;
  std::string_view name;
  ASSERT_EQ(parser.parse(result->body)["csrf"]["name"].get_string().get(name), simdjson::SUCCESS);
  EXPECT_EQ(name, qorwire::kCsrfTokenHeader);
}

TEST_F(MockServerTest, VersionGraphNeedsCookieCurrentTokenAndContext) {
  const Session old = OpenSession();
  // Sending the old cookie keeps the session and replaces its token: both sessions here share one
  // cookie, and old.token is now the stale one.
  const Session current = OpenSession(old.cookie);
  const std::string body = GraphRequest({"V1"});
  struct Case {
    const char* name;
    Session session;
    std::optional<std::string> context;
  };
  // Each case spoils a single condition and keeps the others valid, so its 403 can be put down to
  // that condition alone.
  const Case refused[] = {
      {"no cookie", {"", current.token}, kContext},
      {"unknown session", {"JSESSIONID=0123456789abcdef", current.token}, kContext},
      {"no token", {current.cookie, ""}, kContext},
      {"wrong token", {current.cookie, "not-the-token"}, kContext},
      {"old token after a new CSRF GET", {current.cookie, old.token}, kContext},
      {"wrong security context", current, "ctx-other"},
      {"no security context", current, std::nullopt},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    const httplib::Result result = PostGraphs(body, c.session, c.context);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 403);
    simdjson::dom::parser parser;
    // Starts as true so that a failed read of the field cannot pass the EXPECT_FALSE below.
    bool success = true;
    EXPECT_EQ(parser.parse(result->body)["success"].get_bool().get(success), simdjson::SUCCESS);
    EXPECT_FALSE(success);
    // A refusal must not hand the valid token to a caller that failed to present it.
    EXPECT_EQ(result->body.find(current.token), std::string::npos);
  }
  // The same body with nothing spoiled is accepted. This shows that the refusals were not caused
  // by the body, and that they left the session and its token usable.
  const httplib::Result accepted = PostGraphs(body, current);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->status, 200);
}

TEST_F(MockServerTest, AnswersEachKnownGraphOnceInRequestOrder) {
  // Traced by id: W1 brings G2, "unknown" brings nothing, V2 brings G1, and V3 belongs to G1 again
  // and must not repeat it. "G1" is a vid rather than a version id and adds no entry. The awkward
  // id brings the third graph, so the order is G2, G1, G"3\.
  const httplib::Result result =
      PostGraphs(GraphRequest({"W1", "unknown", "V2", "G1", "V3", kAwkwardId}), OpenSession());
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 200);
  simdjson::dom::parser parser;
  // Refers to memory owned by the parser, so the parser must stay alive, and must not parse again,
  // while the graphs are read.
  simdjson::dom::array graphs;
  ASSERT_EQ(parser.parse(result->body)["graphs"].get_array().get(graphs), simdjson::SUCCESS);

  std::vector<std::string> vids;
  for (const simdjson::dom::element graph : graphs) vids.emplace_back(std::string_view(graph["item"]["vid"]));
  EXPECT_EQ(vids, (std::vector<std::string>{"G2", "G1", "G\"3\\"}));

  const simdjson::dom::element g1 = graphs.at(1);
  EXPECT_EQ(std::string_view(g1["item"]["type"]), "VPMReference");
  struct Expected {
    const char* id;
    // True for V3 alone, the last version listed in G1.
    bool last;
    std::vector<std::pair<std::string, std::string>> ancestors;
  };
  const Expected versions[] = {
      {"V1", false, {}},
      {"V2", false, {{"V1", "Revision"}}},
      {"V3", true, {{"V2", "Revision"}, {"V1", "Duplicate"}}},
  };
  simdjson::dom::array listed;
  ASSERT_EQ(g1["versions"].get_array().get(listed), simdjson::SUCCESS);
  // Must be an ASSERT: the loop below indexes the answer by the expected count.
  ASSERT_EQ(listed.size(), std::size(versions));
  for (std::size_t i = 0; i < std::size(versions); ++i) {
    SCOPED_TRACE(versions[i].id);
    const simdjson::dom::element version = listed.at(i);
    EXPECT_EQ(std::string_view(version["id"]), versions[i].id);
    EXPECT_EQ(version["isLastVersion"].get_bool().value(), versions[i].last);
    // The field has to be present with a JSON null; on a missing field is_null() gives false.
    EXPECT_TRUE(version["copyFrom"].is_null());
    // A version without ancestors leaves the field out altogether instead of sending an empty
    // array, so the lookup must fail with NO_SUCH_FIELD.
    if (versions[i].ancestors.empty()) {
      EXPECT_EQ(version["ancestors"].error(), simdjson::NO_SUCH_FIELD);
      continue;
    }
    std::vector<std::pair<std::string, std::string>> ancestors;
    for (const simdjson::dom::element ancestor : version["ancestors"].get_array()) {
      ancestors.emplace_back(std::string_view(ancestor["id"]), std::string_view(ancestor["semantic"]));
    }
    EXPECT_EQ(ancestors, versions[i].ancestors);
  }
  // Compares the decoded id with the original bytes, so the control characters, quote and
  // backslash must survive escaping in the request and again in the answer.
  EXPECT_EQ(std::string_view(graphs.at(2)["versions"].at(0)["id"]), kAwkwardId);
}

TEST_F(MockServerTest, EmptyRequestGetsNoGraphs) {
  // The blank after the brace is deliberate input: the server has to parse the text as JSON, not
  // compare it with one fixed spelling.
  const httplib::Result result = PostGraphs("{ \"graphRequests\":[] }", OpenSession());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, "{\"graphs\":[]}");
}

TEST_F(MockServerTest, MalformedRequestBodiesAnswer400) {
  // The session is valid, so a 400 comes from the body and is not hidden behind the 403 for
  // missing credentials.
  const Session session = OpenSession();
  // The bodies fail at successive depths: no text, no JSON, no graphRequests, an object instead of
  // the array, an element that is no object, an id that is a number, and an element without an id.
  const char* bodies[] = {
      "",
      "not json",
      "{}",
      "{\"graphRequests\":{}}",
      "{\"graphRequests\":[\"V1\"]}",
      "{\"graphRequests\":[{\"id\":1}]}",
      "{\"graphRequests\":[{\"ref\":\"V1\"}]}",
      // An unescaped quote, as a client that pastes ids into the text would send it.
      "{ \"graphRequests\":[{\"id\": \"a\"b\"}] }",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    const httplib::Result result = PostGraphs(body, session);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400);
  }
}

TEST_F(MockServerTest, UnknownRoutesAnswer404AndAreRecorded) {
  struct Case {
    const char* method;
    std::string target;
  };
  // Besides an unknown path, the cases cover the CSRF path without its "/plm" prefix and known
  // paths under the wrong method, which get 404 and not 405.
  const Case cases[] = {
      {"GET", "/plm/resources/v1/unknown"},
      {"GET", qorwire::kCsrfPath},
      {"POST", kCsrfTarget},
      {"GET", kGraphTarget},
      {"DELETE", kCsrfTarget},
  };
  for (const Case& c : cases) {
    // The parentheses build a std::string first; c.method + " " would try to add two pointers and
    // not compile.
    SCOPED_TRACE(c.method + (" " + c.target));
    // Cleared for each case, so that the single record expected below belongs to the request just
    // sent.
    Server().ClearRequests();
    httplib::Request request;
    request.method = c.method;
    request.path = c.target;
    const httplib::Result result = Client().send(request);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404);
    const auto recorded = Server().Requests();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].method, c.method);
    EXPECT_EQ(recorded[0].target, c.target);
  }
}

TEST_F(MockServerTest, RecordsMethodTargetHeadersAndBody) {
  // The s suffix keeps the embedded NUL as part of the string; built from a plain literal, the
  // body would end after "exact". The request carries no session, so it also shows that recording
  // does not depend on credentials.
  const std::string body = "exact\0bytes\r\n"s;
  const httplib::Result result =
      Client().Post(kGraphTarget, httplib::Headers{{"X-Probe", "one"}, {"x-probe", "two"}}, body, "text/plain");
  ASSERT_TRUE(result);
  const auto recorded = Server().Requests();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].method, "POST");
  EXPECT_EQ(recorded[0].target, kGraphTarget);
  EXPECT_EQ(recorded[0].body, body);
  // Two spellings of one header name, looked up under a third, must count as two: names compare
  // without regard to case, and repeated headers are kept apart.
  EXPECT_EQ(recorded[0].HeaderCount("X-PROBE"), 2);
  EXPECT_EQ(recorded[0].Header("content-type"), "text/plain");
  // The client did not send this header, so the record must not show it.
  EXPECT_EQ(recorded[0].HeaderCount("REMOTE_ADDR"), 0);
  // A missing header reads as an empty string. HeaderCount is what tells it from one sent with an
  // empty value.
  EXPECT_EQ(recorded[0].Header("X-Absent"), "");
}

TEST_F(MockServerTest, FaultsBreakTheAnswers) {
  struct Case {
    const char* name;
    mockplm::Fault fault;
    // Chooses the route: a CSRF GET when true, a graph POST when false.
    bool csrf;
    // 0: the connection breaks before a whole answer arrives.
    int status;
    // Without a value the body is not compared; the parse test on it still runs.
    std::optional<std::string> body;
    bool json;
  };
  using mockplm::Fault;
  const std::string opening = R"({"graphs":[],"pad":")";
  // The size counts the whole JSON text. The opening is 20 characters and the closing quote and
  // brace are 2, so 199978 times 'x' fill it up to 200000.
  const std::string padded = opening + std::string(200000 - opening.size() - 2, 'x') + "\"}";
  const Case cases[] = {
      {"forced status", Fault::ForcedStatus(503, "down"), false, 503, "down", false},
      {"an answer padded to its size", Fault::PaddedAnswer(200000), false, 200, padded, true},
      {"not JSON", Fault::NotJson(), false, 200, std::nullopt, false},
      {"empty body", Fault::EmptyBody(), false, 200, "", false},
      {"cut mid-body", Fault::CloseMidBody(), false, 0, std::nullopt, false},
      {"CSRF without csrf", Fault::CsrfWithoutToken(), true, 200, "{\"success\":true}", true},
      {"CSRF fails", Fault::CsrfStatus500(), true, 500, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().SetFault(c.fault);
    // The graph request goes out with an empty session, yet cases here expect 200: the fault has
    // to decide the answer before the session checks could refuse it.
    const httplib::Result result = c.csrf ? Client().Get(kCsrfTarget) : PostGraphs(GraphRequest({"V1"}), {});
    if (c.status == 0) {
      EXPECT_FALSE(result);
      continue;
    }
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    if (c.body) {
      EXPECT_EQ(result->body, *c.body);
    }
    simdjson::dom::parser parser;
    // Checked in both directions, so a body that should be broken fails the test if it happens to
    // parse.
    EXPECT_EQ(parser.parse(result->body).error() == simdjson::SUCCESS, c.json);
  }
  // The session still opens when the token is missing from the answer.
  Server().SetFault(Fault::CsrfWithoutToken());
  const httplib::Result result = Client().Get(kCsrfTarget);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->get_header_value("Set-Cookie").rfind("JSESSIONID=", 0), 0u);
}

// Sends `request` on a connection of its own and reads until the server closes it.
std::string RawExchange(int port, const std::string& request) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  // If connecting fails or the request is not sent whole, the answer stays empty and the caller's
  // check of the status line fails.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
    char chunk[4096];
    // Ends on 0, when the peer has closed, and on -1, an error. The request must therefore ask for
    // Connection: close, or a connection kept open would leave this loop waiting.
    for (ssize_t got; (got = recv(fd, chunk, sizeof chunk, 0)) > 0;) answer.append(chunk, static_cast<std::size_t>(got));
  }
  close(fd);
  return answer;
}

// Works on a raw socket because HTTP defines 204 and 304 as having no body: a client that follows
// this would not read stray bytes after the headers and so would not reveal them. Status 200 is
// the control case whose body must arrive.
TEST_F(MockServerTest, AnswersWithoutBodyStatusSendNoBody) {
  // Content-Length: 2 covers exactly the "{}" at the end, so the server has the whole request
  // without waiting for more.
  const std::string request = std::string("POST ") + kGraphTarget +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: 2\r\n\r\n{}";
  for (const int status : {200, 204, 304}) {
    SCOPED_TRACE(status);
    const std::string leftover = "{\"leftover\":true}";
    Server().SetFault(mockplm::Fault::ForcedStatus(status, leftover));
    const std::string answer = RawExchange(Server().Port(), request);
    ASSERT_EQ(answer.rfind("HTTP/1.1 " + std::to_string(status), 0), 0u) << answer;
    const std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
    EXPECT_EQ(body, status == 200 ? leftover : "");
  }
}

// Uses a path with no route, so the delay is shown to hold even an unknown target's answer. Only
// the lower bound is tested, as a busy machine can make the answer later but not earlier.
TEST_F(MockServerTest, DelayHoldsEveryAnswer) {
  Server().SetFault(mockplm::Fault::Delay(200));
  const auto start = std::chrono::steady_clock::now();
  const httplib::Result result = Client().Get("/plm/anything");
  ASSERT_TRUE(result);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

// Runs each Accept-Encoding value against two servers with the same dataset, one compressing and
// one not. Equal data makes their decoded bodies comparable, and the second server must ignore
// every value.
TEST_F(MockServerTest, CompressesWhatTheRequestAccepts) {
  mockplm::Options plainOptions;
  plainOptions.dataset = TestDataset();
  plainOptions.compress = false;
  mockplm::MockPlmServer plain(plainOptions);
  ASSERT_TRUE(plain.Start());
  struct Case {
    const char* accepted;
    // The Content-Encoding of the answer; empty: none.
    const char* coding;
  };
  // Brotli wins over gzip whatever the order in the list, q=0 rules a coding out, names match in
  // any case, x-gzip counts as gzip, and * lets the server take Brotli. With nothing it supports
  // on offer, the answer goes uncoded.
  const Case cases[] = {
      {"", ""},
      {"gzip", "gzip"},
      {"br", "br"},
      {"gzip, br", "br"},
      {"deflate, gzip, br, zstd", "br"},
      {"br;q=0, gzip", "gzip"},
      {"br; q=0.0, gzip;q=0.5", "gzip"},
      {"gzip;q=0", ""},
      {"x-gzip", "gzip"},
      {"GZIP", "gzip"},
      {"*", "br"},
      {"identity", ""},
      {"zstd, deflate", ""},
  };
  const Session session = OpenSession();
  const std::string body = GraphRequest({"V1", "W1"});
  const httplib::Result asIs = PostGraphs(body, session);
  ASSERT_TRUE(asIs);
  // At 64 bytes or more the graph answer is large enough to be compressed; a shorter one would go
  // uncoded in every case.
  ASSERT_GE(asIs->body.size(), 64u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.accepted);
    for (mockplm::MockPlmServer* server : {&Server(), &plain}) {
      const bool compressing = server == &Server();
      httplib::Client client(server->Origin());
      httplib::Headers headers = {{"Accept-Encoding", c.accepted}};
      // A body under 64 bytes goes as it is.
      const httplib::Result small = client.Get("/plm/unknown", headers);
      ASSERT_TRUE(small);
      EXPECT_FALSE(small->has_header("Content-Encoding"));
      // Read after the small answer and before the next two, so the difference counts just the
      // CSRF and graph answers: 2 when a coding is expected, otherwise 0.
      const long compressedBefore = server->CompressedAnswers();
      const httplib::Result csrf = client.Get(kCsrfTarget, headers);
      ASSERT_TRUE(csrf);
      headers.emplace("Cookie", csrf->get_header_value("Set-Cookie").substr(0, csrf->get_header_value("Set-Cookie").find(';')));
      // Taken from the server right after the CSRF GET, which made this token the latest one. The
      // context below is also asked of the server, since the plain one was not given kContext.
      headers.emplace(qorwire::kCsrfTokenHeader, server->LastToken());
      headers.emplace(qorwire::kSecurityContextHeader, server->GetOptions().securityContext);
      const httplib::Result graphs = client.Post(kGraphTarget, headers, body, "application/json");
      ASSERT_TRUE(graphs);
      EXPECT_EQ(graphs->status, 200);
      const std::string expected = compressing ? c.coding : "";
      EXPECT_EQ(csrf->get_header_value("Content-Encoding"), expected);
      EXPECT_EQ(graphs->get_header_value("Content-Encoding"), expected);
      EXPECT_EQ(server->CompressedAnswers() - compressedBefore, expected.empty() ? 0 : 2);
      // The client decodes it: the same answer either way.
      EXPECT_EQ(graphs->body, asIs->body);
    }
  }
}

TEST_F(MockServerTest, EndlessAnswersDoNotEnd) {
  struct Case {
    const char* name;
    mockplm::Fault fault;
    std::string path;
    const char* head;
    const char* accepted;
  };
  const mockplm::Fault csrf = mockplm::Fault::EndlessCsrf();
  const mockplm::Fault graphs = mockplm::Fault::EndlessAnswer();
  const Case cases[] = {
      {"CSRF, plain", csrf, kCsrfTarget, "{\"success\":true,", "identity"},
      {"CSRF, gzip", csrf, kCsrfTarget, "{\"success\":true,", "gzip"},
      {"version graphs, Brotli", graphs, kGraphTarget, "{\"graphs\":[", "br"},
  };
  // 16 MiB, far more than a real answer to these requests would hold, so reaching it shows that
  // the body goes on.
  constexpr std::size_t kEnough = std::size_t{16} << 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().SetFault(c.fault);
    std::string start;
    std::size_t got = 0;
    bool onlyBlanks = true;
    // Sees the body after decoding, so the same checks serve the plain, gzip and Brotli cases. It
    // keeps the first 64 bytes to compare with the head and counts everything received.
    const auto receive = [&](const char* data, std::size_t length) {
      if (start.size() < 64) start.append(data, std::min(length, 64 - start.size()));
      // The head is skipped in the first piece only, while got is still 0; after it nothing but
      // blanks may come. Once a different byte is seen the flag stays false.
      onlyBlanks = onlyBlanks && std::all_of(data + (got == 0 ? std::strlen(c.head) : 0), data + length,
                                             [](char ch) { return ch == ' '; });
      got += length;
      // Enough read: a false here ends the exchange from the client's side.
      return got < kEnough;
    };
    httplib::Request request;
    // The POST has no session and no body, so the expected opening can come only from the fault,
    // not from the normal route.
    request.method = c.path == kCsrfTarget ? "GET" : "POST";
    request.path = c.path;
    request.headers = {{"Accept-Encoding", c.accepted}};
    request.content_receiver = [&](const char* data, std::size_t length, uint64_t, uint64_t) {
      return receive(data, length);
    };
    // Ends when the receiver has had enough.
    (void)Client().send(request);
    EXPECT_GE(got, kEnough);
    EXPECT_EQ(start.rfind(c.head, 0), 0u) << start;
    EXPECT_TRUE(onlyBlanks);
  }
}

// A server told the one body to accept refuses every other with 400, a valid request too,
// and keeps no record when told not to.
TEST(MockRequiredBody, RefusesOtherBodiesAndRecordsNothing) {
  mockplm::Options options;
  options.securityContext = kContext;
  options.dataset = TestDataset();
  // Compared as exact text. Swapping the two ids or adding one blank at the end leaves valid JSON
  // with the same meaning, yet the cases below expect 400 for both.
  options.requiredGraphBody = GraphRequest({"V1", "W1"});
  options.recordRequests = false;
  mockplm::MockPlmServer server(options);
  ASSERT_TRUE(server.Start());
  httplib::Client client(server.Origin());
  const httplib::Result csrf = client.Get(kCsrfTarget);
  ASSERT_TRUE(csrf);
  simdjson::dom::parser parser;
  std::string_view token;
  ASSERT_EQ(parser.parse(csrf->body)["csrf"]["value"].get_string().get(token), simdjson::SUCCESS);
  const std::string setCookie = csrf->get_header_value("Set-Cookie");
  // One set of headers serves all four posts, so accepting or refusing a body must not use up the
  // session or its token.
  const httplib::Headers headers = {{"Cookie", setCookie.substr(0, setCookie.find(';'))},
                                    {qorwire::kCsrfTokenHeader, std::string(token)},
                                    {qorwire::kSecurityContextHeader, kContext}};
  struct Case {
    std::string body;
    int status;
  };
  const Case cases[] = {
      {options.requiredGraphBody, 200},
      {GraphRequest({"W1", "V1"}), 400},
      {GraphRequest({"V1"}), 400},
      {options.requiredGraphBody + " ", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const httplib::Result result = client.Post(kGraphTarget, headers, c.body, "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
  }
  // Five requests were served by now, one CSRF GET and four posts, and none may be recorded.
  EXPECT_TRUE(server.Requests().empty());
}

// A paced server holds each answer for its delay, then sends its body no faster than the
// rate: an answer of n bytes takes at least delay + n / rate. Only that bound is checked.
TEST(MockPacing, DelayAndRateHoldEveryKindOfAnswer) {
  constexpr long long kRate = 1000000;
  constexpr int kDelayMs = 100;
  constexpr int kBytes = 200000;
  mockplm::Options options;
  options.securityContext = kContext;
  options.dataset = TestDataset();
  // Compressed, the bytes on the wire would be far fewer than the body's.
  options.compress = false;
  options.bytesPerSecond = kRate;
  options.delayMs = kDelayMs;
  mockplm::MockPlmServer server(options);
  ASSERT_TRUE(server.Start());
  struct Case {
    const char* name;
    mockplm::Fault fault;
  };
  const Case cases[] = {
      {"a body made before it is sent", mockplm::Fault::ForcedStatus(200, std::string(kBytes, 'x'))},
      {"a body made as it is sent", mockplm::Fault::PaddedAnswer(kBytes)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.SetFault(c.fault);
    httplib::Client client(server.Origin());
    // Gives a deliberately slow answer ample time, so that the client does not give up before the
    // pacing has been measured.
    client.set_read_timeout(std::chrono::seconds(30));
    const auto start = std::chrono::steady_clock::now();
    const httplib::Result result = client.Post(kGraphTarget, "{}", "application/json");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(result);
    ASSERT_EQ(result->body.size(), static_cast<std::size_t>(kBytes));
    // 200000 bytes at 1000000 bytes a second take 200 ms, and with the delay of 100 ms the bound
    // is 300 ms. The product 200000 * 1000 is computed as int and fits.
    EXPECT_GE(elapsed, std::chrono::milliseconds(kDelayMs + kBytes * 1000 / kRate));
  }
}

// Compressed, a paced answer is encoded as it goes, so it has no length to announce; it must
// still decode to the whole body.
TEST(MockPacing, ACompressedAnswerIsEncodedAsItGoes) {
  mockplm::Options options;
  options.bytesPerSecond = 1000000;
  options.delayMs = 100;
  mockplm::MockPlmServer server(options);
  ASSERT_TRUE(server.Start());
  // Several pieces of the encoder's stream.
  std::string body;
  // Counts upward, {"n":0},{"n":1}, and so on until a million bytes are reached. The changing
  // numbers keep the text from being one repeated pattern that would compress to almost nothing.
  for (int i = 0; body.size() < 1000000; ++i) body += "{\"n\":" + std::to_string(i) + "},";
  server.SetFault(mockplm::Fault::ForcedStatus(200, body));
  httplib::Client client(server.Origin());
  client.set_read_timeout(std::chrono::seconds(30));
  const auto start = std::chrono::steady_clock::now();
  const httplib::Result result = client.Post(kGraphTarget, {{"Accept-Encoding", "gzip"}}, "{}", "application/json");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(result);
  EXPECT_EQ(result->get_header_value("Content-Encoding"), "gzip");
  EXPECT_FALSE(result->has_header("Content-Length"));
  EXPECT_EQ(result->body, body);
  // The rate is left out of the bound because the client hands back the decoded body, and the
  // number of encoded bytes sent is not measured here.
  EXPECT_GE(elapsed, std::chrono::milliseconds(options.delayMs));
  // Counts answers, not pieces: sending the stream in several parts must still add one.
  EXPECT_EQ(server.CompressedAnswers(), 1);
}

// A dataset of `versions` versions with random 32-digit ids, graphs of up to four, each
// version after the first derived from the one before.
mockplm::Dataset HexDataset(std::size_t versions) {
  // A fixed start value makes the ids the same in every run, so sizes and failures can be
  // reproduced.
  uint64_t state = 0x9E3779B97F4A7C15u;
  const auto hexId = [&state] {
    std::string id;
    for (int half = 0; half < 2; ++half) {
      // Unsigned arithmetic wraps modulo 2^64 by definition, so the overflow here is intended and
      // well defined.
      state = state * 6364136223846793005u + 1442695040888963407u;
      // Sixteen digits and the NUL. The width of 16 pads with zeros, so two halves always make 32
      // characters.
      char digits[17];
      std::snprintf(digits, sizeof digits, "%016llX", static_cast<unsigned long long>(state));
      id += digits;
    }
    return id;
  };
  mockplm::Dataset data;
  for (std::size_t made = 0; made < versions;) {
    mockplm::Graph graph{hexId(), {}};
    // The limit is worked out anew as made grows. Starting at made = 0 it runs 1, 2, 3, 4 just
    // ahead of i, then made = 4 drops it back to 1 and the graph closes with four versions. The
    // second condition cuts the last graph short when versions is not a multiple of four; 3000
    // gives 750 full graphs.
    for (std::size_t i = 0; i < 1 + made % 4 && made < versions; ++i, ++made) {
      mockplm::Version version{hexId(), {}};
      // Must run before the push_back below, while back() is still the preceding version and not
      // this one.
      if (!graph.versions.empty()) version.ancestors.push_back({graph.versions.back().id, "Revision"});
      graph.versions.push_back(std::move(version));
    }
    data.graphs.push_back(std::move(graph));
  }
  return data;
}

// Encodes the whole text in one call at zlib's fastest level, giving the size that the server's
// piecewise stream may not exceed.
std::string GzipLevelOne(const std::string& body) {
  // compressBound is meant for zlib's own wrapper; the extra 64 bytes leave room for the larger
  // gzip header and trailer.
  uLongf size = compressBound(static_cast<uLong>(body.size())) + 64;
  std::string out(size, '\0');
  z_stream stream{};
  // 15 is the largest window, and adding 16 tells zlib to write a gzip wrapper instead of its own.
  EXPECT_EQ(deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  stream.avail_in = static_cast<uInt>(body.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(size);
  // Z_STREAM_END from a single call means that all input was consumed and the output fitted. Any
  // other result would make the size below meaningless.
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string BrotliQualityOne(const std::string& body) {
  std::size_t size = BrotliEncoderMaxCompressedSize(body.size());
  std::string out(size, '\0');
  // size goes in as the capacity of the buffer and comes back as the number of bytes written,
  // which the resize then uses.
  EXPECT_TRUE(BrotliEncoderCompress(1, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, body.size(),
                                    reinterpret_cast<const uint8_t*>(body.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// Every answer that goes whole and compressed is encoded as it is sent, a piece at a time, each
// piece flushed: the pieces must make one stream of the whole answer, and flushing must not cost
// the coding its ratio (the stream no larger than the fastest level's of the whole answer).
TEST(MockCompression, AWholeAnswerGoesEncodedAsItIsSent) {
  mockplm::Options options;
  options.securityContext = kContext;
  // Some 1.5 MB of answer: several of the encoder's pieces.
  options.dataset = HexDataset(3000);
  mockplm::MockPlmServer server(options);
  ASSERT_TRUE(server.Start());
  std::vector<std::string> ids;
  for (const mockplm::Graph& graph : options.dataset.graphs)
    for (const mockplm::Version& version : graph.versions) ids.push_back(version.id);
  // Asks for every version in one request, so all graphs come back in a single large answer. Ids
  // that share a graph do not repeat it.
  const std::string request = GraphRequest(ids);
  // Each call opens a session of its own and then posts the same request. With decompress set to
  // false the client leaves the body encoded, so its size is that of the compressed stream.
  const auto post = [&](const std::string& accepted, bool decompress) {
    httplib::Client client(server.Origin());
    client.set_read_timeout(std::chrono::seconds(30));
    client.set_decompress(decompress);
    const httplib::Result csrf = client.Get(kCsrfTarget);
    EXPECT_TRUE(csrf);
    const std::string setCookie = csrf ? csrf->get_header_value("Set-Cookie") : "";
    const httplib::Headers headers = {{"Accept-Encoding", accepted},
                                      {"Cookie", setCookie.substr(0, setCookie.find(';'))},
                                      {qorwire::kCsrfTokenHeader, server.LastToken()},
                                      {qorwire::kSecurityContextHeader, kContext}};
    return client.Post(kGraphTarget, headers, request, "application/json");
  };
  // Fetched first because it is the reference for everything that follows: the text both codings
  // must decode to, and the input of the two one-shot encoders.
  const httplib::Result plain = post("identity", true);
  ASSERT_TRUE(plain);
  ASSERT_EQ(plain->status, 200);
  ASSERT_GT(plain->body.size(), 1000000u);
  struct Case {
    const char* coding;
    std::string fastest;
  };
  const Case cases[] = {{"gzip", GzipLevelOne(plain->body)}, {"br", BrotliQualityOne(plain->body)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coding);
    const httplib::Result decoded = post(c.coding, true);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->get_header_value("Content-Encoding"), c.coding);
    EXPECT_FALSE(decoded->has_header("Content-Length"));
    // The encoded length is unknown until the last piece is made, so the answer is sent in chunks
    // and its end marked by the framing instead of by a Content-Length.
    EXPECT_EQ(decoded->get_header_value("Transfer-Encoding"), "chunked");
    EXPECT_EQ(decoded->body, plain->body);
    const httplib::Result raw = post(c.coding, false);
    ASSERT_TRUE(raw);
    // Flushing adds bytes at each piece, so pieces that are too small, or an encoder restarted for
    // each, would push the stream past this bound.
    EXPECT_LE(raw->body.size(), c.fastest.size());
  }
}

TEST(MockServerStart, RefusesTlsWithoutReadableCertificate) {
  mockplm::Options options;
  options.certFile = "/nonexistent/server.pem";
  options.keyFile = "/nonexistent/server.key";
  mockplm::MockPlmServer server(options);
  // Start must report the failure by returning false; falling back to plain HTTP would count as
  // success here.
  EXPECT_FALSE(server.Start());
}

TEST(MockDataset, LoadsGraphsFromAFile) {
  TempDir dir;
  // V1 has no ancestors field and must load with an empty list. G2 has an empty versions array,
  // which is allowed, whereas leaving the field out is an error in RefusesBadFiles.
  const std::string path = dir.Write("graphs.json", R"({"graphs":[
      {"vid":"G1","versions":[{"id":"V1"},{"id":"V2","ancestors":[{"id":"V1","semantic":"Revision"}]}]},
      {"vid":"G2","versions":[]}]})");
  const mockplm::Dataset data = mockplm::LoadDataset(path);
  ASSERT_EQ(data.graphs.size(), 2u);
  EXPECT_EQ(data.graphs[0].vid, "G1");
  ASSERT_EQ(data.graphs[0].versions.size(), 2u);
  EXPECT_TRUE(data.graphs[0].versions[0].ancestors.empty());
  ASSERT_EQ(data.graphs[0].versions[1].ancestors.size(), 1u);
  EXPECT_EQ(data.graphs[0].versions[1].ancestors[0].id, "V1");
  EXPECT_EQ(data.graphs[0].versions[1].ancestors[0].semantic, "Revision");
  EXPECT_TRUE(data.graphs[1].versions.empty());
}

// The writer's text is the reader's: a version with ancestors, one without, escaped ids, an
// empty graph.
TEST(MockDataset, WrittenDatasetsReadBack) {
  mockplm::Dataset written = TestDataset();
  written.graphs.push_back({"G4", {}});
  TempDir dir;
  const mockplm::Dataset read = mockplm::LoadDataset(dir.Write("graphs.json", mockplm::DatasetJson(written)));
  ASSERT_EQ(read.graphs.size(), written.graphs.size());
  for (std::size_t g = 0; g < written.graphs.size(); ++g) {
    SCOPED_TRACE(written.graphs[g].vid);
    EXPECT_EQ(read.graphs[g].vid, written.graphs[g].vid);
    // The size checks are ASSERTs because the loops index the data read back by the counts of the
    // data written.
    ASSERT_EQ(read.graphs[g].versions.size(), written.graphs[g].versions.size());
    for (std::size_t v = 0; v < written.graphs[g].versions.size(); ++v) {
      const mockplm::Version& want = written.graphs[g].versions[v];
      const mockplm::Version& got = read.graphs[g].versions[v];
      EXPECT_EQ(got.id, want.id);
      ASSERT_EQ(got.ancestors.size(), want.ancestors.size());
      for (std::size_t a = 0; a < want.ancestors.size(); ++a) {
        EXPECT_EQ(got.ancestors[a].id, want.ancestors[a].id);
        EXPECT_EQ(got.ancestors[a].semantic, want.ancestors[a].semantic);
      }
    }
  }
}

TEST(MockDataset, RefusesBadFiles) {
  TempDir dir;
  // Each text breaks one requirement: valid JSON, graphs present, graphs an array, a vid, a
  // versions field, an id that is a string, and a semantic on each ancestor.
  const char* contents[] = {
      "not json",
      "{}",
      R"({"graphs":{}})",
      R"({"graphs":[{"versions":[]}]})",
      R"({"graphs":[{"vid":"G1"}]})",
      R"({"graphs":[{"vid":"G1","versions":[{"id":7}]}]})",
      R"({"graphs":[{"vid":"G1","versions":[{"id":"V1","ancestors":[{"id":"V0"}]}]}]})",
  };
  for (const char* content : contents) {
    SCOPED_TRACE(content);
    EXPECT_THROW(mockplm::LoadDataset(dir.Write("bad.json", content)), std::runtime_error);
  }
  // A file that cannot be opened must raise the same exception type as one with bad contents.
  EXPECT_THROW(mockplm::LoadDataset(dir.Path() + "/missing.json"), std::runtime_error);
}

// Lower-case digits do not count, so an id must be exactly 32 upper-case hexadecimal characters.
bool IsHexId(const std::string& id) {
  return id.size() == 32 && id.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

TEST(MockDataset, SampleHasAChainACopyAndALoneVersion) {
  const mockplm::Dataset data = mockplm::SampleDataset();
  ASSERT_EQ(data.graphs.size(), 3u);
  EXPECT_EQ(data.graphs[0].versions.size(), 3u);
  EXPECT_EQ(data.graphs[1].versions.size(), 2u);
  EXPECT_EQ(data.graphs[2].versions.size(), 1u);
  for (const mockplm::Graph& graph : data.graphs) {
    EXPECT_TRUE(IsHexId(graph.vid)) << graph.vid;
    EXPECT_TRUE(graph.versions.front().ancestors.empty());
    for (std::size_t i = 1; i < graph.versions.size(); ++i) {
      ASSERT_EQ(graph.versions[i].ancestors.size(), 1u);
      // Each version names the one just before it as its sole ancestor, so the graphs of three and
      // two versions are straight chains. The graph with one version skips this loop.
      EXPECT_EQ(graph.versions[i].ancestors[0].id, graph.versions[i - 1].id);
      EXPECT_TRUE(IsHexId(graph.versions[i].id)) << graph.versions[i].id;
    }
  }
}

TEST(MockProgram, PrintsItsAddressServesAndStopsOnSigterm) {
  // Port 0 lets the system choose a free port, so the printed line is the only way for the test to
  // learn where to connect.
  BackgroundProcess program({QOR_BIN_DIR "/mockplm", "--port", "0", "--uri", "/plm", "--security-context", "ctx-cli"});
  const std::string line = program.ReadLine().value_or("");
  const std::string prefix = "listening on http://127.0.0.1:";
  ASSERT_TRUE(line.starts_with(prefix) && line.ends_with("/plm")) << line;
  const std::string port = line.substr(prefix.size(), line.size() - prefix.size() - 4);
  ASSERT_FALSE(port.empty());
  ASSERT_EQ(port.find_first_not_of("0123456789"), std::string::npos) << line;
  httplib::Client client("http://127.0.0.1:" + port);
  const httplib::Result result = client.Get(kCsrfTarget);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  program.Signal(SIGTERM);
  // SIGTERM is a normal way to stop, so the program must end with exit code 0.
  EXPECT_EQ(program.Wait(), 0);
}

TEST(MockProgram, NoCompressSendsAnswersAsTheyAre) {
  for (const bool compress : {true, false}) {
    SCOPED_TRACE(compress ? "compressing" : "--no-compress");
    std::vector<std::string> argv = {QOR_BIN_DIR "/mockplm", "--port", "0"};
    if (!compress) argv.push_back("--no-compress");
    BackgroundProcess program(argv);
    const std::string origin = ListeningOrigin(program);
    ASSERT_FALSE(origin.empty());
    httplib::Client client(origin);
    // No --uri was given, so the 200 expected below also shows that the program serves under
    // "/plm" by default.
    const httplib::Result result = client.Get(kCsrfTarget, httplib::Headers{{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->get_header_value("Content-Encoding"), compress ? "gzip" : "");
    EXPECT_NE(result->body.find("\"csrf\""), std::string::npos);
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
  }
}

TEST(MockProgram, RateAndDelayPaceTheAnswersOfBothPrograms) {
  // Bytes per second, set this low because a CSRF answer is short: at a higher rate its sending
  // time would vanish beside the delay.
  constexpr int kRate = 200;
  constexpr int kDelayMs = 300;
  const std::vector<std::vector<std::string>> programs = {{QOR_BIN_DIR "/mockplm"},
                                                          {QOR_BIN_DIR "/hvkweb", "mock-server"}};
  // argv is a copy, so options can be appended without changing the list. The trace reads back()
  // before that, while it is still the program or subcommand name.
  for (std::vector<std::string> argv : programs) {
    SCOPED_TRACE(argv.back());
    // to_string returns std::string, and a braced list in a range-for needs one element type,
    // hence the s suffix on the literals.
    for (const std::string& option :
         {"--port"s, "0"s, "--no-compress"s, "--rate"s, std::to_string(kRate), "--delay"s, std::to_string(kDelayMs)})
      argv.push_back(option);
    BackgroundProcess program(argv);
    const std::string origin = ListeningOrigin(program);
    ASSERT_FALSE(origin.empty());
    httplib::Client client(origin);
    client.set_read_timeout(std::chrono::seconds(30));
    const auto start = std::chrono::steady_clock::now();
    const httplib::Result result = client.Get(kCsrfTarget);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    // Without either option the answer would come sooner.
    const auto bound = std::chrono::milliseconds(kDelayMs + static_cast<long long>(result->body.size()) * 1000 / kRate);
    EXPECT_GE(elapsed, bound);
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
  }
}

TEST(MockProgram, KeepsNoRecordOfWhatItServes) {
  if (kUnderSanitizer) GTEST_SKIP() << "the sanitizers keep freed memory, so resident memory grows anyway";
  // 96 MiB of request bodies: a server that kept them would hold them all.
  constexpr int kRequests = 384;
  const std::string body(256 * 1024, 'x');
  const std::vector<std::vector<std::string>> programs = {{QOR_BIN_DIR "/mockplm"},
                                                          {QOR_BIN_DIR "/hvkweb", "mock-server"}};
  for (std::vector<std::string> argv : programs) {
    SCOPED_TRACE(argv.back());
    for (const char* option : {"--port", "0", "--no-compress"}) argv.push_back(option);
    BackgroundProcess program(argv);
    const std::string origin = ListeningOrigin(program);
    ASSERT_FALSE(origin.empty());
    httplib::Client client(origin);
    client.set_read_timeout(std::chrono::seconds(30));
    // One request goes ahead of the first measurement, so that memory taken once, on first use, is
    // not counted as growth.
    ASSERT_TRUE(client.Post("/plm/unknown", body, "text/plain"));
    // The measurement needs the process that answers requests, which need not be the one started
    // here, so the pid is looked up from it.
    const pid_t serving = ServingPid(program.Pid());
    const long before = StatusKiB(serving, "VmRSS");
    // Growth is measured from this value, so a reading that is not positive must stop the test.
    ASSERT_GT(before, 0);
    for (int i = 0; i < kRequests; ++i) {
      const httplib::Result result = client.Post("/plm/unknown", body, "text/plain");
      ASSERT_TRUE(result);
      ASSERT_EQ(result->status, 404);
    }
    EXPECT_LT(StatusKiB(serving, "VmRSS") - before, 32 * 1024);
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
  }
}

TEST(MockProgram, FailsOnAnUnreadableDataset) {
  BackgroundProcess program({QOR_BIN_DIR "/mockplm", "--port", "0", "--data", "/nonexistent/graphs.json"});
  // No line may appear at all: the dataset has to be loaded before the address is announced, or a
  // caller would take the program for ready.
  EXPECT_EQ(program.ReadLine(), std::nullopt);
  EXPECT_EQ(program.Wait(), 1);
}

}  // namespace

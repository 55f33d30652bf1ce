// The mock PLM server against hostile clients: heads and bodies past their limits, slow
// clients, more sessions than it keeps; and the serving programs, which must not grow with
// what a client sends nor outlive the hvkweb that started them.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <simdjson.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "ChunkedMeter.h"
#include "HttpsServerOptions.h"
#include "MockPlmServer.h"
#include "QORHvkWireFormat.h"
#include "RequestHead.h"
#include "Sanitizers.h"
#include "ServerProgram.h"
#include "TlsMaterial.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kCsrfTarget = std::string("/plm") + qorwire::kCsrfPath;
const std::string kGraphTarget = "/plm" + qorwire::VersionGraphTarget();

// A loopback connection of the test's own, closed with the object.
class RawConnection {
 public:
  // A failed socket or connect is not reported here: socket then leaves -1 in m_fd, connect fails
  // on it too, and Connected() answers false. Callers must ask Connected() before they count on
  // the connection. `port` is in host byte order.
  explicit RawConnection(int port) : m_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawConnection() { close(m_fd); }
  // The object owns its descriptor. A copy would close the same number twice, and by then that
  // number might belong to another connection.
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return m_connected; }
  int Fd() const { return m_fd; }

  // A blocking send may take only part of the bytes, so the loop drops what was taken and goes on
  // with the rest. MSG_NOSIGNAL turns a connection closed by the server into a false result
  // instead of a SIGPIPE that would end the test process. After false, part of the bytes may still
  // have gone out.
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  // Sends `head`, then `piece` again and again up to `total` bytes in all, until the server
  // answers; answers what came back by the end of the answer's head (empty when nothing
  // came within `timeout`). The bytes sent are counted in `sent`.
  std::string SendUntilAnswered(std::string_view head, std::string_view piece, std::size_t total,
                                std::chrono::seconds timeout, std::size_t& sent) {
    sent = 0;
    if (!Send(head)) return {};
    sent = head.size();
    std::string answer;
    const Clock::time_point deadline = Clock::now() + timeout;
    bool sending = true;
    while (Clock::now() < deadline && answer.find("\r\n\r\n") == std::string::npos) {
      // POLLOUT is asked for only while there is more to send. A socket with room in its buffer is
      // writable at once, so asking for it after that would make poll return immediately and the
      // loop spin until the answer came.
      pollfd watched{m_fd, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
      // The short wait brings the loop back to its deadline at least every 100 ms, even when the
      // server neither reads nor answers.
      if (poll(&watched, 1, 100) <= 0) continue;
      // Reading comes before sending, so an early refusal is collected before another piece goes
      // out. A hang-up or error also leads to recv, whose result of 0 or less ends the loop with
      // what has arrived so far.
      if (watched.revents & (POLLIN | POLLHUP | POLLERR)) {
        char bytes[4096];
        const ssize_t got = recv(m_fd, bytes, sizeof bytes, MSG_DONTWAIT);
        if (got <= 0) break;
        answer.append(bytes, static_cast<std::size_t>(got));
        continue;
      }
      // The inner min keeps the unsigned subtraction from wrapping when the head alone is longer
      // than `total`. With a total of 2147483648 and 2147483000 sent, 648 bytes are left, so 648
      // of a 65536-byte piece are offered.
      const std::size_t length = std::min(piece.size(), total - std::min(total, sent));
      // With nothing left to send, -1 is used without a call to send. The test below looks at
      // `length == 0` first, so it doesn't read an errno left over from some earlier call.
      const ssize_t put = length == 0 ? -1 : send(m_fd, piece.data(), length, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (put > 0) sent += static_cast<std::size_t>(put);
      // All sent, or refused by the server: only the answer is left to read.
      if (put <= 0 && (length == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))) sending = false;
    }
    return answer;
  }

  // What the server sends until it closes, or until `timeout`.
  std::string ReadToEnd(std::chrono::milliseconds timeout) {
    // The result doesn't tell a closed connection from a timeout: both end the loop with the bytes
    // gathered so far. The recv can go without MSG_DONTWAIT because poll has just reported
    // something to read.
    std::string answer;
    const Clock::time_point deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      pollfd watched{m_fd, POLLIN, 0};
      if (poll(&watched, 1, 50) <= 0) continue;
      char bytes[4096];
      const ssize_t got = recv(m_fd, bytes, sizeof bytes, 0);
      if (got <= 0) break;
      answer.append(bytes, static_cast<std::size_t>(got));
    }
    return answer;
  }

 private:
  const int m_fd;
  bool m_connected = false;
};

// The status of an answer's head ("HTTP/1.1 431 ..."), or 0.
int StatusOf(const std::string& answer) {
  // "HTTP/1.1 " is 9 characters long and the status takes the next 3, hence the minimum of 12.
  // "HTTP/1.1 431 ..." gives "431" and so 431. An empty answer gives 0, which matches no status
  // the tests expect.
  if (!answer.starts_with("HTTP/1.1 ") || answer.size() < 12) return 0;
  return std::atoi(answer.substr(9, 3).c_str());
}

// "JSESSIONID=..." of a CSRF answer's Set-Cookie; empty without an answer.
std::string SessionCookie(const httplib::Result& result) {
  if (!result) return {};
  const std::string set = result->get_header_value("Set-Cookie");
  // "JSESSIONID=ab; Path=/" is cut to "JSESSIONID=ab", which can go back as it is in a Cookie
  // header. Without a ';', find gives npos and the whole value is kept.
  return set.substr(0, set.find(';'));
}

// Frames `data` as one chunk of a chunked body, with its size in hexadecimal: ten 'c' become
// "a\r\ncccccccccc\r\n", 15 bytes on the wire for 10 of data. Empty data would give "0\r\n\r\n",
// which ends the body.
std::string Chunk(const std::string& data) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return size + data + "\r\n";
}

// The exchange is passed as a function pointer so that one table of cases runs over plain HTTP and
// over TLS alike.
void ExpectRefusals(mockplm::MockPlmServer& server, std::string (*exchange)(int, const std::string&));

// Sends `request` over TLS on a connection of its own and answers what comes back until the
// server closes (10 s at most). The server's certificate is not checked: only its limits are.
std::string TlsExchange(int port, const std::string& request) {
  // The order of the locals matters at the end: `ssl` is freed first, then the connection closes
  // its descriptor, then the context goes. SSL_set_fd leaves the closing of the descriptor to
  // RawConnection.
  const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  RawConnection connection(port);
  if (!context || !connection.Connected()) return {};
  // The SSL calls block inside the library, where no poll loop of the test can bound them, so the
  // socket itself carries the timeouts. They hold for a single receive or send, and make one that
  // stalls fail instead of hanging the test.
  const timeval bound{10, 0};
  setsockopt(connection.Fd(), SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  setsockopt(connection.Fd(), SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
  const std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(context.get()), SSL_free);
  if (!ssl || SSL_set_fd(ssl.get(), connection.Fd()) != 1 || SSL_connect(ssl.get()) != 1) return {};
  // The server may answer and close before it has read all of a refused request.
  (void)SSL_write(ssl.get(), request.data(), static_cast<int>(request.size()));
  std::string answer;
  char bytes[4096];
  // A close by the server, a timeout and a TLS error all end the loop alike, and what was
  // decrypted before is still answered.
  for (int got; (got = SSL_read(ssl.get(), bytes, sizeof bytes)) > 0;) answer.append(bytes, static_cast<std::size_t>(got));
  return answer;
}

std::string PlainExchange(int port, const std::string& request) {
  RawConnection connection(port);
  if (!connection.Connected() || !connection.Send(request)) return {};
  return connection.ReadToEnd(10s);
}

TEST(MockLimits, HeadsAndBodiesPastTheirLimitsAreRefused) {
  const TlsMaterial tls;
  ASSERT_TRUE(tls.Ok()) << tls.Error();
  struct Server {
    const char* name;
    mockplm::Options options;
    std::string (*exchange)(int, const std::string&);
  };
  const Server servers[] = {{"http", mockplm::Options(), PlainExchange}, {"https", HttpsServerOptions(tls), TlsExchange}};
  for (const Server& s : servers) {
    SCOPED_TRACE(s.name);
    mockplm::Options options = s.options;
    // The requests in ExpectRefusals are built around these two numbers, some just one byte past
    // them, so the limits and that table must change together.
    options.maxHeaderBytes = 16 * 1024;
    options.maxBodyBytes = 1000;
    mockplm::MockPlmServer server(options);
    ASSERT_TRUE(server.Start());
    ExpectRefusals(server, s.exchange);
  }
}

// The table of HeadsAndBodiesPastTheirLimitsAreRefused, for a server of those limits.
void ExpectRefusals(mockplm::MockPlmServer& server, std::string (*exchange)(int, const std::string&)) {
  // No route is expected for /plm/unknown, so 404 shows that a request got past the limits and was
  // routed. "Connection: close" lets both exchanges, which read until the server closes, return
  // without waiting for their timeouts.
  const std::string line = "POST /plm/unknown HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  std::string fields;
  // Each field stays far below 8 KiB, so only their sum can be refused. The loop stops after 20
  // fields: ten of 913 bytes and ten of 914 make 18270, past the limit of 16384.
  for (int i = 0; fields.size() < 17 * 1024; ++i) fields += "X-Field-" + std::to_string(i) + ": " + std::string(900, 'f') + "\r\n";
  std::string smallChunks;
  // The 100 chunks carry exactly 1000 bytes of data but take 1500 bytes on the wire. A server that
  // counted the framing would refuse this body, which is at the limit and must pass.
  for (int i = 0; i < 100; ++i) smallChunks += Chunk(std::string(10, 'c'));
  struct Case {
    const char* name;
    std::string request;
    int status;
  };
  // Several requests stop right after announcing their size, so the refusal must come from the
  // announcement and not from counted data. The 23 decimal digits and the 20 hexadecimal ones also
  // exceed 64 bits: a size that wrapped round could look small. The endless size line gets 400
  // instead of 413, because its form is at fault and not the amount of data.
  const Case cases[] = {
      {"within every limit", line + "Content-Length: 1000\r\n\r\n" + std::string(1000, 'b'), 404},
      {"fields past the limit together", line + fields + "\r\n", 431},
      {"one field past 8 KiB", line + "X-Long: " + std::string(9000, 'f') + "\r\n\r\n", 431},
      {"a request line past 8 KiB", "GET /plm/" + std::string(9000, 'u') + " HTTP/1.1\r\nConnection: close\r\n\r\n", 414},
      {"a body announced one byte too long", line + "Content-Length: 1001\r\n\r\n" + std::string(1001, 'b'), 413},
      {"a body announced past 2^64", line + "Content-Length: 99999999999999999999999\r\n\r\n", 413},
      {"a chunked body at the limit in small chunks", line + "Transfer-Encoding: chunked\r\n\r\n" + smallChunks + "0\r\n\r\n", 404},
      {"a chunked body one byte too long", line + "Transfer-Encoding: chunked\r\n\r\n" + smallChunks + Chunk("c") + "0\r\n\r\n",
       413},
      {"a chunk announced past the limit", line + "Transfer-Encoding: chunked\r\n\r\nffffffffffffffffffff\r\n", 413},
      {"a chunk size line without end", line + "Transfer-Encoding: chunked\r\n\r\n1;" + std::string(20000, 'e'), 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Forgets the requests of the cases before, so that the count below speaks for this request
    // alone.
    server.ClearRequests();
    const std::string answer = exchange(server.Port(), c.request);
    EXPECT_EQ(StatusOf(answer), c.status) << answer.substr(0, 200);
    // A refusal comes in the server's own shape, and nothing of the request reached a route.
    if (c.status == 404) continue;
    EXPECT_EQ(server.Requests().size(), 0u);
    simdjson::dom::parser parser;
    // Starts as true, so that the last check passes only when the body really holds `success` as
    // false.
    bool success = true;
    EXPECT_EQ(parser.parse(answer.substr(answer.find("\r\n\r\n") + 4))["success"].get_bool().get(success),
              simdjson::SUCCESS);
    EXPECT_FALSE(success);
  }
}

TEST(MockLimits, HeadEndsAtItsBlankLineWhereverTheReadsSplitIt) {
  const std::string head = "POST / HTTP/1.1\r\nContent-Length: 7\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    // Where the earlier reads ended: the search starts there.
    std::size_t searchedBefore;
    std::size_t end;
  };
  // The end is the index just past the blank line. When the earlier reads stopped inside
  // "\r\n\r\n", a search begun exactly at `searchedBefore` would miss it. With size - 3 only the
  // first CR had been read, so the search must step back a little.
  const Case cases[] = {
      {"whole, with a body behind", head + "body", 0, head.size()},
      {"the blank line split after its CR", head, head.size() - 3, head.size()},
      {"the blank line split after its first CRLF", head, head.size() - 2, head.size()},
      {"not ended yet", head.substr(0, head.size() - 1), head.size() - 2, std::string::npos},
      {"a bare LF is not its end", "GET / HTTP/1.1\n\n", 0, std::string::npos},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mockplm::HeadEnd(c.bytes, c.searchedBefore), c.end);
  }
  const mockplm::HeadFacts facts = mockplm::ReadHeadFacts(head);
  // Both lengths leave out the closing CRLF: 15 for the request line and 32 for the
  // Transfer-Encoding field, the longer of the two fields.
  EXPECT_EQ(facts.requestLine, std::string("POST / HTTP/1.1").size());
  EXPECT_EQ(facts.longestField, std::string("Transfer-Encoding: gzip, Chunked").size());
  EXPECT_TRUE(facts.hasContentLength);
  EXPECT_EQ(facts.contentLength, 7u);
  EXPECT_TRUE(facts.chunked);
  // A field counts by its whole name: one that merely ends in "Content-Length" must not set the
  // body's length.
  EXPECT_FALSE(mockplm::ReadHeadFacts("GET / HTTP/1.1\r\nX-Content-Length: 9\r\n\r\n").hasContentLength);
}

TEST(MockLimits, ChunkedMeterCountsDataNotFraming) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    mockplm::ChunkedMeter::Verdict verdict;
    std::uint64_t data;
  };
  using Verdict = mockplm::ChunkedMeter::Verdict;
  // The limit is 10 bytes of data, and a chunk is judged by its size line. After a chunk of 6, one
  // of 5 would make 11, so it is refused and DataBytes stays at 6. Size "b" is 11 and is refused
  // with 0 counted. Extensions, trailers and bytes after the last chunk add nothing.
  const Case cases[] = {
      {"one chunk at the limit", {"a\r\n0123456789\r\n0\r\n\r\n"}, Verdict::kWithin, 10},
      {"split anywhere", {"5", "\r", "\n012", "34\r\n5;ext=1\r\n56789", "\r\n0\r\nTrailer: x\r\n\r\n"}, Verdict::kWithin, 10},
      {"upper-case hex", {"A\r\n0123456789\r\n"}, Verdict::kWithin, 10},
      {"a later chunk past the limit", {"6\r\n012345\r\n5\r\n01234\r\n"}, Verdict::kTooLarge, 6},
      {"a size past the limit", {"b\r\n"}, Verdict::kTooLarge, 0},
      {"bytes after the last chunk are not the body's", {"0\r\n\r\nGET / HTTP/1.1\r\n"}, Verdict::kWithin, 0},
      {"a size line without end", {"1;" + std::string(9000, 'e')}, Verdict::kMalformed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mockplm::ChunkedMeter meter(10);
    Verdict verdict = Verdict::kWithin;
    // Only the verdict on the last piece is kept. The cases that expect a refusal feed a single
    // piece, so theirs can't be overwritten.
    for (const std::string& piece : c.pieces) verdict = meter.Feed(piece);
    EXPECT_EQ(verdict, c.verdict);
    EXPECT_EQ(meter.DataBytes(), c.data);
  }
}

// The first bytes of a request that a slow client never finishes.
constexpr std::string_view kSlowStart = "GET /plm/slow HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";

TEST(MockLimits, SlowClientsLeaveRoomForOthers) {
  constexpr int kSlowClients = 9;
  struct Case {
    const char* name;
    int maxConnections;
    int readTimeoutMs;
    // Whether the slow clients are told 408 within the test.
    bool slowOnesTimedOut;
  };
  // In the first case the slow clients can't time out during the test, so the normal request needs
  // a free worker. In the second, nine clients compete for four workers, and only the read timeout
  // frees one. Their bytes come about every 50 ms, so a 300 ms limit on the gap between bytes
  // would not trip: the time for the head as a whole must be bounded.
  const Case cases[] = {
      {"workers to spare", mockplm::Options().maxConnections, 60000, false},
      {"every worker taken until the read timeout", 4, 300, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mockplm::Options options;
    options.maxConnections = c.maxConnections;
    options.readTimeoutMs = c.readTimeoutMs;
    mockplm::MockPlmServer server(options);
    ASSERT_TRUE(server.Start());
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < kSlowClients; ++i) {
      slow.push_back(std::make_unique<RawConnection>(server.Port()));
      ASSERT_TRUE(slow.back()->Connected());
      ASSERT_TRUE(slow.back()->Send(kSlowStart));
    }
    // `answered` is atomic because the loop below reads it while the thread runs. `status` and
    // `took` are plain: they are read only after the join.
    std::atomic<bool> answered{false};
    int status = 0;
    Clock::duration took{};
    std::thread normal([&] {
      httplib::Client client(server.Origin());
      // Longer than the 5 s allowed below, so that a late answer still arrives and fails on its
      // time, while a missing one ends the thread and lets the join return.
      client.set_read_timeout(20s);
      const Clock::time_point start = Clock::now();
      const httplib::Result result = client.Get(kCsrfTarget);
      took = Clock::now() - start;
      status = result ? result->status : 0;
      answered = true;
    });
    // The slow clients send a byte now and then, never the whole head, for 10 s at most.
    const Clock::time_point dripUntil = Clock::now() + 10s;
    while (!answered && Clock::now() < dripUntil) {
      // The result is ignored because the server may already have answered 408 to this client and
      // closed.
      for (const auto& connection : slow) (void)connection->Send("s");
      std::this_thread::sleep_for(50ms);
    }
    normal.join();
    EXPECT_EQ(status, 200);
    // Nine slow clients on four workers need three turns of 300 ms, about a second, so 5 s leaves
    // ample room.
    EXPECT_LT(took, 5s);
    if (!c.slowOnesTimedOut) continue;
    for (const auto& connection : slow) EXPECT_EQ(StatusOf(connection->ReadToEnd(5s)), 408);
  }
}

TEST(MockLimits, SessionsPastTheCapDropTheOldest) {
  mockplm::Options options;
  options.securityContext = "ctx-limits";
  options.maxSessions = 3;
  mockplm::MockPlmServer server(options);
  ASSERT_TRUE(server.Start());
  httplib::Client client(server.Origin());
  struct Session {
    std::string cookie;
    std::string token;
  };
  const auto open = [&](const std::string& cookie) {
    httplib::Headers headers;
    if (!cookie.empty()) headers.emplace("Cookie", cookie);
    const std::string opened = SessionCookie(client.Get(kCsrfTarget, headers));
    EXPECT_FALSE(opened.empty());
    // LastToken belongs to this session only because the requests run one after another. Another
    // client asking in between would change it.
    return Session{opened, server.LastToken()};
  };
  const auto status = [&](const Session& session) {
    const httplib::Headers headers = {{"Cookie", session.cookie},
                                      {qorwire::kCsrfTokenHeader, session.token},
                                      {qorwire::kSecurityContextHeader, options.securityContext}};
    const httplib::Result result = client.Post(kGraphTarget, headers, "{\"graphRequests\":[]}", "application/json");
    return result ? result->status : 0;
  };
  std::vector<Session> sessions;
  for (int i = 0; i < 3; ++i) sessions.push_back(open(""));
  // A new token for a kept session opens none.
  sessions[0] = open(sessions[0].cookie);
  for (const Session& session : sessions) EXPECT_EQ(status(session), 200);
  sessions.push_back(open(""));
  sessions.push_back(open(""));
  // Five sessions have been opened and three are kept, so the first two are refused and the last
  // three still work.
  const int expected[] = {403, 403, 200, 200, 200};
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(status(sessions[i]), expected[i]);
  }
  // A dropped session's cookie gets a new session, not the old one back.
  EXPECT_NE(open(sessions[0].cookie).cookie, sessions[0].cookie);
}

// Both serving programs, each with `extra` options: mockplm, and hvkweb, which starts it.
std::vector<std::vector<std::string>> ServingPrograms(const std::vector<std::string>& extra) {
  // Port 0 lets the system choose a free port, which the tests then learn through ListeningOrigin.
  // The common options go behind hvkweb's "mock-server", so both programs take the same ones.
  std::vector<std::vector<std::string>> programs = {{QOR_BIN_DIR "/mockplm"}, {QOR_BIN_DIR "/hvkweb", "mock-server"}};
  for (std::vector<std::string>& argv : programs) {
    argv.insert(argv.end(), {"--port", "0"});
    argv.insert(argv.end(), extra.begin(), extra.end());
  }
  return programs;
}

TEST(MockProgramLimits, GigabytesOfHeadOrBodyAreRefusedWithoutGrowing) {
  if (kUnderSanitizer) GTEST_SKIP() << "the sanitizers keep freed memory, so resident memory grows anyway";
  constexpr std::size_t kTwoGigabytes = std::size_t{2} << 30;
  const std::string request = "POST /plm/unknown HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const std::string field = "X-Pad: " + std::string(1000, 'p') + "\r\n";
  const std::string bytes(64 * 1024, 'x');
  struct Case {
    const char* name;
    // Options beyond the programs' defaults.
    std::vector<std::string> extra;
    std::string head;
    std::string piece;
    int status;
  };
  // The first three cases are refused on fields or an announced length. The chunked body states no
  // total, so it can be refused only by counting what arrives; its lower limit makes that happen
  // early.
  const Case cases[] = {
      {"2 GB of header fields", {}, request, field, 431},
      {"one header field of 2 GB", {}, request + "X-Pad: ", bytes, 431},
      {"a body of 2 GB announced", {}, request + "Content-Length: 2147483648\r\n\r\n", bytes, 413},
      {"a chunked body of 2 GB", {"--max-body-bytes", "1M"}, request + "Transfer-Encoding: chunked\r\n\r\n", Chunk(bytes),
       413},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::vector<std::string>& argv : ServingPrograms(c.extra)) {
      // argv[1] is "--port" for mockplm, which has no subcommand, and "mock-server" for hvkweb.
      SCOPED_TRACE(argv[1]);
      BackgroundProcess program(argv);
      const std::string origin = ListeningOrigin(program);
      ASSERT_FALSE(origin.empty());
      // hvkweb serves from another process, so the memory must be read from the process that
      // serves and not from the one started here.
      const pid_t serving = ServingPid(program.Pid());
      const long before = StatusKiB(serving, "VmRSS");
      ASSERT_GT(before, 0);
      RawConnection connection(std::atoi(origin.substr(origin.rfind(':') + 1).c_str()));
      ASSERT_TRUE(connection.Connected());
      std::size_t sent = 0;
      const std::string answer = connection.SendUntilAnswered(c.head, c.piece, kTwoGigabytes, 60s, sent);
      EXPECT_EQ(StatusOf(answer), c.status) << answer.substr(0, 200);
      // Refused early: the client did not have to send it all.
      EXPECT_LT(sent, kTwoGigabytes / 4);
      // VmHWM is the peak of resident memory, so a buffer that grew and was freed before this line
      // still shows. The allowance is 65536 KiB, or 64 MiB, over the resident size at the start.
      EXPECT_LT(StatusKiB(serving, "VmHWM") - before, 64 * 1024);
      program.Signal(SIGTERM);
      EXPECT_EQ(program.Wait(), 0);
    }
  }
}

TEST(MockProgramLimits, OptionsReachTheServerOfBothPrograms) {
  // Each value lies well below what the requests here use or wait for: 3000 bytes of header
  // against 2K, a body of 101 against 100, a second session against one, and a 5 s wait against
  // the read timeout.
  const std::vector<std::string> limits = {"--max-header-bytes", "2K", "--max-body-bytes", "100", "--max-sessions",
                                           "1", "--read-timeout", "200"};
  for (const std::vector<std::string>& argv : ServingPrograms(limits)) {
    SCOPED_TRACE(argv[1]);
    BackgroundProcess program(argv);
    const std::string origin = ListeningOrigin(program);
    ASSERT_FALSE(origin.empty());
    httplib::Client client(origin);
    const httplib::Result bigHead = client.Get("/plm/unknown", {{"X-Big", std::string(3000, 'h')}});
    ASSERT_TRUE(bigHead);
    EXPECT_EQ(bigHead->status, 431);
    const httplib::Result bigBody = client.Post("/plm/unknown", std::string(101, 'b'), "text/plain");
    ASSERT_TRUE(bigBody);
    EXPECT_EQ(bigBody->status, 413);

    const std::string first = SessionCookie(client.Get(kCsrfTarget));
    ASSERT_FALSE(first.empty());
    EXPECT_NE(SessionCookie(client.Get(kCsrfTarget)), first);
    // One session kept: the second dropped the first, so its cookie opens a new one.
    EXPECT_NE(SessionCookie(client.Get(kCsrfTarget, {{"Cookie", first}})), first);

    RawConnection slow(std::atoi(origin.substr(origin.rfind(':') + 1).c_str()));
    ASSERT_TRUE(slow.Send(kSlowStart));
    EXPECT_EQ(StatusOf(slow.ReadToEnd(5s)), 408);
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
  }
}

// Whether something accepts connections on loopback `port` within `bound`, tried again
// until it does not.
bool StillListening(int port, std::chrono::milliseconds bound) {
  const Clock::time_point deadline = Clock::now() + bound;
  while (Clock::now() < deadline) {
    // The temporary connection closes at the end of the condition, so the probes don't pile up on
    // the server.
    if (!RawConnection(port).Connected()) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Whether process `pid` ends within `bound`: gone, or a zombie (which holds no memory) that
// its new parent has yet to reap.
bool Ended(pid_t pid, std::chrono::milliseconds bound) {
  const Clock::time_point deadline = Clock::now() + bound;
  // The loop relies on StatusKiB giving no positive number for a process that is gone or a zombie.
  // The deadline is checked after a look at the process, so even a bound of zero looks once.
  while (StatusKiB(pid, "VmRSS") > 0) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST(MockProgramLimits, TheServerEndsWithHvkweb) {
  // SIGKILL can't be caught, so hvkweb gets no chance to stop its server: the server has to end
  // without being told by it.
  for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
    SCOPED_TRACE(signal);
    BackgroundProcess hvkweb({QOR_BIN_DIR "/hvkweb", "mock-server", "--port", "0"});
    const std::string origin = ListeningOrigin(hvkweb);
    ASSERT_FALSE(origin.empty());
    const int port = std::atoi(origin.substr(origin.rfind(':') + 1).c_str());
    // The server's pid must be taken while hvkweb still runs, since it is found through hvkweb's
    // own pid. The check that the two differ keeps the later ones from merely watching hvkweb
    // itself.
    const pid_t server = ServingPid(hvkweb.Pid());
    ASSERT_NE(server, hvkweb.Pid());
    hvkweb.Signal(signal);
    // SIGTERM and SIGINT must lead to an orderly exit with 0. A kill is reported as 128 plus the
    // signal, here 137.
    EXPECT_EQ(hvkweb.Wait(), signal == SIGKILL ? 128 + SIGKILL : 0);
    EXPECT_FALSE(StillListening(port, 5s));
    // A closed port alone doesn't prove that the process has ended, so both are checked.
    EXPECT_TRUE(Ended(server, 5s));
  }
}

TEST(MockProgramLimits, HvkwebLoadsNoServerLibraries) {
  // With this variable set, the dynamic loader lists the shared libraries and exits without
  // running the program, as ldd does.
  const ProcessResult loaded = RunProgram({QOR_BIN_DIR "/hvkweb", "--version"}, {{"LD_TRACE_LOADED_OBJECTS", "1"}});
  ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
  // A library that must be there is looked for first; otherwise an empty list would pass the
  // checks for absence below.
  ASSERT_NE(loaded.out.find("libqorplatform"), std::string::npos) << loaded.out;
  for (const char* library : {"libcpp-httplib", "libbrotlienc"}) {
    SCOPED_TRACE(library);
    EXPECT_EQ(loaded.out.find(library), std::string::npos);
  }
}

}  // namespace

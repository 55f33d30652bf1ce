/*
 * Sends requests through QORHttpClient to a mock server the suite shares, and gathers what the
 * caller got and what the observer saw into one Outcome. SetUp installs an observer that fills
 * m_seen; Fetch empties that list, drives one exchange and takes the entry it left. Settings,
 * observer and session outlive a fixture object, so TearDown puts them back after each test.
 */
#include "HttpClientFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "LoopbackListener.h"
#include "QORHttpClient.h"
#include "QORHttpExchange.h"
#include "QORHttpSessionTesting.h"

using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

std::unique_ptr<mockplm::MockPlmServer> HttpClientFixture::s_server;

// m_port is declared before m_fd, so its 0 is set first and the number written here stays.
SilentPort::SilentPort() : m_fd(ListenOnLoopback(8, m_port)) {}

SilentPort::~SilentPort() { close(m_fd); }

int FreePort() {
  // The port is released on return, so another program can take it before the caller does.
  const SilentPort port;
  return port.Port();
}

bool AcceptsConnections(int port) {
  // 200 tries with 50 ms after each give the ten seconds. Each try takes a new socket, as one
  // whose connect failed cannot portably be used again.
  for (int attempt = 0; attempt < 200; ++attempt) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (connected) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void HttpClientFixture::SetUpTestSuite() {
  mockplm::Options options;
  options.dataset = mockplm::SampleDataset();
  s_server = std::make_unique<mockplm::MockPlmServer>(options);
  ASSERT_TRUE(s_server->Start());
}

void HttpClientFixture::TearDownTestSuite() {
  QORHttpSessionTesting::ResetSession();
  s_server.reset();
}

void HttpClientFixture::SetUp() {
  QORHttpSessionTesting::ResetSession();
  Server().ClearFault();
  Server().ClearRequests();
  QORHttpClient::SetObserver([this](const QORHttpExchange& exchange) { m_seen.push_back(exchange); });
}

void HttpClientFixture::TearDown() {
  // The observer holds `this`, so it must go before the fixture object does.
  QORHttpClient::SetObserver(nullptr);
  QORHttpSettings::Set(m_savedSettings);
  Server().ClearFault();
  QORHttpSessionTesting::ResetSession();
}

std::string HttpClientFixture::SessionHeaders() {
  return "Content-Type: application/json\r\n"s + qorwire::kCsrfTokenHeader + ": " + Server().LastToken() + "\r\n" +
         qorwire::kSecurityContextHeader + ": " + Server().GetOptions().securityContext + "\r\n";
}

void HttpClientFixture::Change(const std::function<void(QORHttpSettings&)>& change) {
  QORHttpSettings settings = QORHttpSettings::Get();
  change(settings);
  QORHttpSettings::Set(settings);
}

// A body, even an empty one, makes a POST sent in three steps; only nullopt makes a GET.
Outcome HttpClientFixture::Fetch(const std::string& url, const std::string& headerLines,
                                 const std::optional<std::string>& body) {
  m_seen.clear();
  QORHttpClient client(nullptr, 1, 1);
  Outcome outcome;
  if (!headerLines.empty()) {
    EXPECT_EQ(client.AddRequestHeaders(headerLines.c_str(), QOR_HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA), 0);
  }
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(client.OpenRequest(body ? "POST" : "GET", url.c_str(), QOR_INTERNET_FLAG_KEEP_CONNECTION, nullptr), 0);
  if (body) {
    EXPECT_EQ(client.BeginSendRequest(0, body->size()), 0);
    EXPECT_EQ(client.SendRawData(body->data(), body->size()), 0);
    outcome.sent = client.CloseRequest();
  } else {
    outcome.sent = client.SendRequest(nullptr, 0);
  }
  // Covers opening and sending, not the download below.
  outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  char* buffer = nullptr;
  unsigned long length = 0;
  unsigned long index = 0;
  if (client.GetResponseHeaders(&buffer, &length, &index, QOR_HTTP_QUERY_STATUS_CODE, nullptr) == 0)
    outcome.statusCode.assign(buffer, length);
  QORHttpFreeBuffer(buffer);
  buffer = nullptr;
  outcome.downloaded = client.Download(&length, &buffer);
  if (outcome.downloaded == 0) outcome.body.assign(buffer, length);
  QORHttpFreeBuffer(buffer);
  // The list was emptied at the start, so 1 means one observer call for this exchange.
  EXPECT_EQ(m_seen.size(), 1u);
  if (!m_seen.empty()) outcome.facts = m_seen.back();
  return outcome;
}

Outcome HttpClientFixture::PostInSession() {
  // The GET comes first because SessionHeaders reads the token the server gave last. The second
  // Fetch clears m_seen, so the facts answered are the POST's alone.
  const Outcome csrf = Fetch(Url(kClientCsrfTarget));
  EXPECT_EQ(csrf.statusCode, "200");
  return Fetch(Url(kClientGraphTarget), SessionHeaders(), kClientGraphBody);
}

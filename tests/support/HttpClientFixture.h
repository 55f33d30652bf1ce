// A fixture for tests of QORHttpClient against the mock PLM server on loopback: one server
// for the suite, each exchange made the module's way and seen through the client's
// observer, the settings and the proxy variables as they were after each test; and the
// small loopback helpers those tests share.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MockPlmServer.h"
#include "ProxyVariables.h"
#include "QORHttpSettings.h"
#include "QORHttpTransfer.h"
#include "QORHvkWireFormat.h"

// The resources below the mock server's URI "/plm", and a version-graph question.
inline const std::string kClientCsrfTarget = std::string("/plm") + qorwire::kCsrfPath;
inline const std::string kClientGraphTarget = "/plm" + qorwire::VersionGraphTarget();
inline const std::string kClientGraphBody = R"({"graphRequests":[{"id":"p1"}]})";

// A loopback port that takes connections into its queue and never answers: a TLS
// handshake with it never ends.
class SilentPort {
 public:
  SilentPort();
  ~SilentPort();
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  int Port() const { return m_port; }

 private:
  int m_port = 0;
  int m_fd;
};

// A port that was free a moment ago, for a program that must be told one.
int FreePort();
// Whether a program started a moment ago takes connections on `port`, within ten seconds.
bool AcceptsConnections(int port);

// What the observer saw of the one exchange, and what the caller got.
struct Outcome {
  int sent = -1;
  std::string statusCode;
  int downloaded = -1;
  std::string body;
  QORHttpTransfer facts;
  double seconds = 0;
};

class HttpClientFixture : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  static mockplm::MockPlmServer& Server() { return *s_server; }
  static std::string Url(const std::string& target) { return Server().Origin() + target; }
  // The headers of a version-graph POST in the session the last CSRF GET opened.
  static std::string SessionHeaders();
  static void Change(const std::function<void(QORHttpSettings&)>& change);

  // One exchange the module's way; a body makes it a POST.
  Outcome Fetch(const std::string& url, const std::string& headerLines = "",
                const std::optional<std::string>& body = std::nullopt);
  // A version-graph POST in a session of this thread, as the module sends it.
  Outcome PostInSession();

 private:
  static std::unique_ptr<mockplm::MockPlmServer> s_server;
  const QORHttpSettings m_savedSettings = QORHttpSettings::Get();
  const ProxyVariables m_noProxies;
  std::vector<QORHttpTransfer> m_seen;
};

// QORHttpClient's proxies as curl has them: the one asked for, the environment's, the
// no-proxy lists, loopback decided by name and by address, and the proxy's own failures,
// against the mock server in a proxy's part and a real squid, on loopback.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ClosedPort.h"
#include "HttpClientFixture.h"
#include "HttpsServerOptions.h"
#include "QORHttpSessionTesting.h"
#include "TestEnv.h"
#include "TlsMaterial.h"

namespace {

using namespace std::string_literals;

const std::string& kCsrfTarget = kClientCsrfTarget;

using ProxyClientTest = HttpClientFixture;

// A name that /etc/hosts maps to loopback only (besides localhost); empty when it has none.
std::string LoopbackNameInHosts() {
  std::ifstream hosts("/etc/hosts");
  std::string line;
  std::vector<std::pair<std::string, std::string>> entries;
  while (std::getline(hosts, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string address;
    std::string name;
    words >> address;
    while (words >> name) entries.emplace_back(address, name);
  }
  for (const auto& [address, name] : entries) {
    if (!address.starts_with("127.") || name == "localhost" || name.find('.') != std::string::npos) continue;
    bool onlyLoopback = true;
    for (const auto& [other, otherName] : entries) {
      if (otherName == name && !other.starts_with("127.")) onlyLoopback = false;
    }
    if (onlyLoopback) return name;
  }
  return {};
}

TEST_F(ProxyClientTest, ProxiesAsCurlHasThem) {
  // The mock server takes a proxy's part: it gets the request in absolute form and
  // answers 404, and it refuses a tunnel.
  mockplm::MockPlmServer proxy(mockplm::Options{});
  ASSERT_TRUE(proxy.Start());
  const std::string proxyOrigin = proxy.Origin();
  const std::string proxyWithSecret = "http://user:pw-0815@" + proxyOrigin.substr(std::string("http://").size());
  const std::string port = std::to_string(Server().Port());
  const std::string hostsName = LoopbackNameInHosts();
  struct Case {
    const char* name;
    std::string proxySetting;
    std::string noProxySetting;
    EnvChanges env;
    std::string url;
    // Empty: reached directly; else the proxy shown.
    std::string proxied;
    std::string skipped;
    // Reached directly, the suite's server gets the request; plm.example resolves nowhere, and
    // "localhost." not by /etc/hosts.
    bool serverGetsIt = true;
  };
  std::vector<Case> cases = {
      {"asked for, loopback too", proxyOrigin, "", {}, Url(kCsrfTarget), proxyOrigin, ""},
      {"asked for, its credentials never shown", proxyWithSecret, "", {}, Url(kCsrfTarget), proxyOrigin, ""},
      {"asked for, the no-proxy setting names the host", proxyOrigin, "127.0.0.1", {}, Url(kCsrfTarget), "",
       "in the no-proxy list"},
      {"asked for, the no-proxy setting names its network", proxyOrigin, "10.0.0.0/8, 127.0.0.0/8", {},
       Url(kCsrfTarget), "", "in the no-proxy list"},
      {"asked for, a no-proxy domain covers its hosts", proxyOrigin, ".localhost", {},
       "http://localhost:" + port + kCsrfTarget, "", "in the no-proxy list"},
      {"asked for, * covers all", proxyOrigin, "*", {}, Url(kCsrfTarget), "", "in the no-proxy list"},
      {"asked for, another host in the no-proxy list", proxyOrigin, "127.0.0.2,plm.example", {}, Url(kCsrfTarget),
       proxyOrigin, ""},
      {"asked for, the environment's no_proxy", proxyOrigin, "", {{"no_proxy", "127.0.0.1"}}, Url(kCsrfTarget), "",
       "in the no-proxy list"},
      {"asked for, the no-proxy setting before the environment's", proxyOrigin, "plm.example",
       {{"no_proxy", "127.0.0.1"}}, Url(kCsrfTarget), proxyOrigin, ""},
      {"from the environment, a loopback address", "", "", {{"http_proxy", proxyOrigin}}, Url(kCsrfTarget), "",
       "loopback host"},
      {"from the environment, localhost with its final dot", "", "", {{"http_proxy", proxyOrigin}},
       "http://localhost.:" + port + kCsrfTarget, "", "loopback host", false},
      {"from the environment, another host", "", "", {{"http_proxy", proxyOrigin}}, "http://plm.example/plm",
       proxyOrigin, ""},
      {"from the environment, HTTP_PROXY is not read", "", "", {{"HTTP_PROXY", proxyOrigin}},
       "http://plm.example/plm", "", "", false},
      {"from the environment, in its no_proxy", "", "", {{"ALL_PROXY", proxyOrigin}, {"NO_PROXY", "example"}},
       "http://plm.example/plm", "", "in the no-proxy list", false},
  };
  if (!hostsName.empty()) {
    cases.push_back({"from the environment, a name that resolves to loopback only", "", "",
                     {{"http_proxy", proxyOrigin}}, "http://" + hostsName + ":" + port + kCsrfTarget, "",
                     "loopback host (by its addresses)"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<ScopedEnv>> env;
    for (const auto& [name, value] : c.env) env.push_back(std::make_unique<ScopedEnv>(name.c_str(), value));
    Change([&](QORHttpSettings& s) {
      s.proxy = c.proxySetting;
      s.noProxy = c.noProxySetting;
    });
    QORHttpSessionTesting::ResetSession();
    proxy.ClearRequests();
    Server().ClearRequests();
    const Outcome outcome = Fetch(c.url);
    EXPECT_EQ(outcome.facts.proxy, c.proxied);
    EXPECT_EQ(outcome.facts.proxySkipped, c.skipped);
    EXPECT_EQ(outcome.facts.proxy.find("pw-0815"), std::string::npos);
    EXPECT_EQ(outcome.facts.error.find("pw-0815"), std::string::npos);
    if (c.proxied.empty()) {
      if (c.serverGetsIt) {
        EXPECT_EQ(outcome.statusCode, "200");
        EXPECT_EQ(Server().Requests().size(), 1u);
      }
      EXPECT_TRUE(proxy.Requests().empty());
      continue;
    }
    const auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, c.url);
    EXPECT_EQ(outcome.facts.remoteAddress, proxyOrigin.substr(std::string("http://").size()));
    EXPECT_TRUE(Server().Requests().empty());
  }
}

TEST_F(ProxyClientTest, FailuresOfTheProxyAreTheProxys) {
  const ClosedPort closed;
  mockplm::MockPlmServer proxy(mockplm::Options{});
  ASSERT_TRUE(proxy.Start());
  struct Case {
    const char* name;
    std::string proxy;
    std::string url;
    QORHttpFailure failure;
    bool atProxy;
  };
  const Case cases[] = {
      {"the proxy refuses the connection", "http://user:pw-0815@127.0.0.1:" + std::to_string(closed.Number()),
       Url(kCsrfTarget), QORHttpFailure::kConnect, true},
      {"the proxy's name does not resolve", "http://proxy.invalid:3128", Url(kCsrfTarget), QORHttpFailure::kResolve,
       true},
      {"the proxy refuses the tunnel", proxy.Origin(), "https://127.0.0.1:9/plm", QORHttpFailure::kOther, true},
      {"an answer that came through the proxy", proxy.Origin(), "http://127.0.0.1:9/plm",
       QORHttpFailure::kNone, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Change([&](QORHttpSettings& s) { s.proxy = c.proxy; });
    QORHttpSessionTesting::ResetSession();
    const Outcome outcome = Fetch(c.url);
    EXPECT_EQ(outcome.facts.failure, c.failure) << outcome.facts.error;
    EXPECT_EQ(outcome.facts.failedAtProxy, c.atProxy) << outcome.facts.error;
    EXPECT_FALSE(outcome.facts.proxy.empty());
    EXPECT_EQ(outcome.facts.error.find("pw-0815"), std::string::npos);
    EXPECT_EQ(outcome.facts.proxy.find("pw-0815"), std::string::npos);
  }
}

// A real forward proxy (squid) on loopback that asks for a user name and password.
class SquidProxy {
 public:
  explicit SquidProxy(const TempDir& dir) : m_port(FreePort()) {
    const ProcessResult hash = RunProgram({"openssl", "passwd", "-apr1", kPassword});
    const std::string passwords = dir.Write("passwd", "user:" + hash.out);
    const std::string config = dir.Write(
        "squid.conf", "http_port 127.0.0.1:" + std::to_string(m_port) + "\npid_filename " + dir.Path() +
                          "/squid.pid\ncache_log " + dir.Path() + "/cache.log\naccess_log " + dir.Path() +
                          "/access.log\ncoredump_dir " + dir.Path() +
                          "\ncache deny all\ncache_mem 8 MB\nshutdown_lifetime 0 seconds\npinger_enable off\n"
                          "auth_param basic program /usr/lib/squid/basic_ncsa_auth " +
                          passwords + "\nacl authed proxy_auth REQUIRED\nhttp_access allow authed\nhttp_access deny all\n");
    // Run as root, squid serves as the user "proxy", which must reach the folder.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
    m_process = std::make_unique<BackgroundProcess>(std::vector<std::string>{"squid", "-N", "-f", config});
  }
  ~SquidProxy() {
    // Its helpers go with it when it ends in order.
    m_process->Signal(SIGTERM);
    (void)m_process->Wait(5000);
  }
  SquidProxy(const SquidProxy&) = delete;
  SquidProxy& operator=(const SquidProxy&) = delete;

  bool Ready() const { return AcceptsConnections(m_port); }
  std::string Origin(const std::string& credentials = "") const {
    return "http://" + credentials + "127.0.0.1:" + std::to_string(m_port);
  }

  static constexpr const char* kPassword = "pw-0815";

 private:
  int m_port;
  std::unique_ptr<BackgroundProcess> m_process;
};

bool HaveSquid() {
  return RunProgram({"sh", "-c", "command -v squid && test -x /usr/lib/squid/basic_ncsa_auth"}).exitCode == 0;
}

TEST_F(ProxyClientTest, AProxyThatAsksForCredentialsIsToldApart) {
  if (!HaveSquid()) GTEST_SKIP() << "squid is not installed";
  const TlsMaterial tls;
  ASSERT_TRUE(tls.Ok()) << tls.Error();
  mockplm::MockPlmServer secure(HttpsServerOptions(tls));
  ASSERT_TRUE(secure.Start());
  const TempDir dir;
  const SquidProxy squid(dir);
  ASSERT_TRUE(squid.Ready());
  Change([&](QORHttpSettings& s) { s.caBundle = tls.File("ca.pem"); });
  const std::string rightCredentials = "user:"s + SquidProxy::kPassword + "@";
  struct Case {
    const char* name;
    std::string credentials;
    std::string url;
    // 407 for the proxy's refusal.
    std::string status;
  };
  const Case cases[] = {
      {"plain http, no credentials", "", Url(kCsrfTarget), "407"},
      {"a tunnel, no credentials", "", secure.Origin() + kCsrfTarget, "407"},
      {"a tunnel, a wrong password", "user:wrong@", secure.Origin() + kCsrfTarget, "407"},
      {"plain http, credentials", rightCredentials, Url(kCsrfTarget), "200"},
      {"a tunnel, credentials", rightCredentials, secure.Origin() + kCsrfTarget, "200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Change([&](QORHttpSettings& s) { s.proxy = squid.Origin(c.credentials); });
    QORHttpSessionTesting::ResetSession();
    const Outcome outcome = Fetch(c.url);
    EXPECT_EQ(outcome.statusCode, c.status) << outcome.facts.error;
    EXPECT_EQ(outcome.facts.proxy, squid.Origin());
    EXPECT_EQ(outcome.facts.remoteAddress, squid.Origin().substr(std::string("http://").size()));
    EXPECT_EQ(outcome.facts.error.find(SquidProxy::kPassword), std::string::npos);
    const bool refused = c.status == "407";
    EXPECT_EQ(outcome.facts.failedAtProxy, refused);
    EXPECT_EQ(outcome.facts.authenticateSchemes, refused ? std::vector<std::string>{"Basic"} : std::vector<std::string>{});
    const bool tunnel = c.url.starts_with("https:");
    // Through the tunnel, the TLS facts are the server's, not the proxy's.
    EXPECT_EQ(outcome.facts.tls.subject, tunnel && !refused ? "CN = localhost" : "");
    EXPECT_EQ(outcome.downloaded == 0, !refused || !tunnel);
  }
}

}  // namespace

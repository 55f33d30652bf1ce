// hvkweb through a real squid as the site's forward proxy, started with the files of
// docs/deployment/. The PLM server (the mockplm program) lives in a network namespace of the
// test's own; squid and hvkweb live in another, joined to it by a veth pair, so the server is
// reached only across that link: through squid's tunnel, or directly where --noproxy says so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "ChildProcess.h"
#include "HvkwebRun.h"
#include "NamespacePair.h"
#include "QORHvkWireFormat.h"
#include "RealProgram.h"
#include "ServerProgram.h"
#include "TestEnv.h"
#include "TlsMaterial.h"

using testing::HasSubstr;
using testing::Not;

namespace {

constexpr const char* kContext = "ctx-behind-squid";
// Two versions of the mock server's built-in dataset.
const std::vector<std::string> kIds = {"2D6C1A9E00004F1866A1B0C300000103", "B94D72E100003E7766A1B0C500000301"};
constexpr const char* kProxyUser = "hvk";
constexpr const char* kProxyPassword = "pw-5c1e9d";

// The mockplm program serving inside the server's namespace, on its address.
class ServerInNamespace {
 public:
  ServerInNamespace(const NamespacePair& pair, const TlsMaterial* tls) {
    std::vector<std::string> argv = {QOR_BIN_DIR "/mockplm", "--host", NamespacePair::ServerAddress(), "--port", "0",
                                     "--security-context",   kContext};
    if (tls != nullptr) argv.insert(argv.end(), {"--cert", tls->File("server.pem"), "--key", tls->File("server.key")});
    m_program = std::make_unique<BackgroundProcess>(NamespacePair::Inside(pair.ServerName(), argv));
    m_origin = ListeningOrigin(*m_program);
  }
  // protocol://address:port/plm; empty when it did not start.
  std::string Url() const { return m_origin.empty() ? "" : m_origin + "/plm"; }
  std::string Port() const { return m_origin.substr(m_origin.rfind(':') + 1); }

 private:
  std::unique_ptr<BackgroundProcess> m_program;
  std::string m_origin;
};

class DeploySquidTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"squid", "ip"}) {
      if (!InstalledProgram(program)) GTEST_SKIP() << program << " is not installed (scripts/install-deps installs it)";
    }
    m_pair = std::make_unique<NamespacePair>();
    if (!m_pair->Ok()) GTEST_SKIP() << "no network namespaces to put the server in: " << m_pair->Error();
    m_tls = std::make_unique<TlsMaterial>(std::string("IP:") + NamespacePair::ServerAddress());
    ASSERT_TRUE(m_tls->Ok()) << m_tls->Error();
    m_https = std::make_unique<ServerInNamespace>(*m_pair, m_tls.get());
    ASSERT_FALSE(m_https->Url().empty()) << "the https server did not start";
  }

  // Starts squid in the client's namespace with docs/deployment/`file` (squid.conf, or a file
  // that includes it). What the test adds: a log of every request's headers, where anything
  // sent in clear would show; no wait for open tunnels on the way out; and no ICMP helper,
  // which leaves squid's process group and so would outlive the test.
  std::unique_ptr<RealProgram> StartSquid(const std::string& file) {
    auto squid = std::make_unique<RealProgram>("squid");
    const std::string ncsa = InstalledProgram("basic_ncsa_auth").value_or("/usr/lib/squid/basic_ncsa_auth");
    const Placeholders values = {{"CLIENTS", "127.0.0.1/32"},
                                 {"PLM_HOST", NamespacePair::ServerAddress()},
                                 {"PLM_PORT", m_https->Port()},
                                 {"NCSA_AUTH", ncsa}};
    const std::string extra = "logformat headers %rm %ru %>h\naccess_log " + squid->Dir() +
                              "/headers.log headers\nshutdown_lifetime 0 seconds\npinger_enable off\n";
    std::string config = squid->WriteConfig("squid.conf", DeploymentFile("squid.conf"), values, extra);
    if (file != "squid.conf") config = squid->WriteConfig(file, DeploymentFile(file), values);
    squid->WriteFile("passwd", std::string(kProxyUser) + ":" + RunTool({"openssl", "passwd", "-apr1", kProxyPassword}));
    const bool started =
        squid->Start(NamespacePair::Inside(m_pair->ClientName(), {"squid", "-N", "-f", config}), m_pair->ClientName());
    EXPECT_TRUE(started) << squid->Error() << squid->Log("cache.log");
    return started ? std::move(squid) : nullptr;
  }

  // hvkweb with `args` (a command first) run in the client's namespace.
  ProcessResult Hvkweb(std::vector<std::string> args, const std::string& server) const {
    args.insert(args.begin() + 1,
                {"--server", server, "--security-context", kContext, "--cacert", m_tls->File("ca.pem")});
    args.insert(args.begin(), QOR_BIN_DIR "/hvkweb");
    return RunProgram(NamespacePair::Inside(m_pair->ClientName(), args), HvkwebEnv());
  }

  static std::vector<std::string> Question(std::vector<std::string> options) {
    std::vector<std::string> args = {"versions", "--format", "json"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), kIds.begin(), kIds.end());
    return args;
  }

  // squid's access log once it is longer than `known` bytes (a tunnel is logged when it
  // closes, which may come just after hvkweb ended); waits at most three seconds.
  static std::string AccessLogPast(const RealProgram& squid, std::size_t known) {
    std::string log;
    for (int i = 0; i < 150; ++i) {
      log = squid.Log("access.log");
      if (log.size() > known) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return log;
  }

  static std::string ProxyUrl(const RealProgram& squid, const std::string& credentials = "") {
    return "http://" + credentials + squid.Listen();
  }

  std::unique_ptr<NamespacePair> m_pair;
  std::unique_ptr<TlsMaterial> m_tls;
  std::unique_ptr<ServerInNamespace> m_https;
};

TEST_F(DeploySquidTest, TheTunnelKeepsTheContextOutOfTheProxysLogs) {
  const ServerInNamespace plain(*m_pair, nullptr);
  ASSERT_FALSE(plain.Url().empty()) << "the http server did not start";
  const auto squid = StartSquid("squid.conf");
  ASSERT_TRUE(squid);
  const ProcessResult direct = Hvkweb(Question({}), m_https->Url());
  ASSERT_EQ(direct.exitCode, 0) << direct.err;

  struct Case {
    const char* name;
    std::string server;
    std::vector<std::string> options;
    // What squid's access log gains: a line that holds this, or nothing when empty.
    std::string logged;
    // Whether the context crossed squid in clear.
    bool inClear;
  };
  const std::string proxy = ProxyUrl(*squid);
  const Case cases[] = {
      {"https through CONNECT",
       m_https->Url(),
       {"--proxy", proxy},
       std::string("CONNECT ") + NamespacePair::ServerAddress() + ":" + m_https->Port(),
       false},
      {"--noproxy goes past it",
       m_https->Url(),
       {"--proxy", proxy, "--noproxy", NamespacePair::ServerAddress()},
       "",
       false},
      {"plain http, in clear", plain.Url(), {"--proxy", proxy}, "GET " + plain.Url(), true},
  };
  std::size_t known = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult run = Hvkweb(Question(c.options), c.server);
    ASSERT_EQ(run.exitCode, 0) << run.err << squid->Log("cache.log");
    EXPECT_EQ(run.out, direct.out);
    const std::string log = c.logged.empty() ? squid->Log("access.log") : AccessLogPast(*squid, known);
    const std::string gained = log.substr(known);
    known = log.size();
    if (c.logged.empty()) {
      EXPECT_EQ(gained, "");
    } else {
      EXPECT_THAT(gained, HasSubstr(c.logged));
    }

    const std::string squidSaw = squid->Log("headers.log") + log + squid->Log("cache.log");
    if (c.inClear) {
      // The check sees a context sent in clear, and hvkweb warned of it.
      EXPECT_THAT(squidSaw, HasSubstr(kContext));
      EXPECT_THAT(run.err, HasSubstr("unencrypted"));
      continue;
    }
    EXPECT_THAT(squidSaw, Not(HasSubstr(kContext)));
    EXPECT_THAT(squidSaw, Not(HasSubstr(qorwire::kCsrfTokenHeader)));
    EXPECT_THAT(run.err, Not(HasSubstr("unencrypted")));
  }
}

TEST_F(DeploySquidTest, AProxyLoginIsAskedForByTheProxy) {
  const auto squid = StartSquid("squid-auth.conf");
  ASSERT_TRUE(squid);

  const ProcessResult refused = Hvkweb(Question({"--proxy", ProxyUrl(*squid)}), m_https->Url());
  EXPECT_EQ(refused.exitCode, 1) << refused.err;
  EXPECT_THAT(refused.err, HasSubstr("407"));
  EXPECT_THAT(refused.err, HasSubstr("proxy"));
  EXPECT_THAT(refused.err, HasSubstr(squid->Listen()));

  const std::string credentials = std::string(kProxyUser) + ":" + kProxyPassword + "@";
  const ProcessResult admitted = Hvkweb(Question({"-v", "--proxy", ProxyUrl(*squid, credentials)}), m_https->Url());
  EXPECT_EQ(admitted.exitCode, 0) << admitted.err;
  EXPECT_THAT(admitted.out, HasSubstr(kIds.front()));
  // The proxy's password is a secret like the context: never shown.
  EXPECT_THAT(admitted.err, Not(HasSubstr(kProxyPassword)));
  EXPECT_THAT(AccessLogPast(*squid, 0), HasSubstr(std::string(" ") + kProxyUser + " "));
}

}  // namespace

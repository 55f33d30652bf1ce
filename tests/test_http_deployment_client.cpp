// QORHttpClient as real deployments meet it: the three time bounds, HTTP versions, the
// User-Agent, trust from the environment, TLS facts, resends and the answer's hints at a
// login. Against the mock PLM server, real TLS, a real HTTP/2-only server and scripted
// answers, all on loopback.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ClosedPort.h"
#include "HttpClientFixture.h"
#include "HttpsServerOptions.h"
#include "QORHttpSessionTesting.h"
#include "ScriptedHttpServer.h"
#include "TestEnv.h"
#include "TlsMaterial.h"

namespace {

using namespace std::string_literals;

const std::string& kCsrfTarget = kClientCsrfTarget;
const std::string& kGraphTarget = kClientGraphTarget;
const std::string& kGraphBody = kClientGraphBody;

using DeploymentClientTest = HttpClientFixture;

// Each row applies its bounds, provokes one kind of wait, then checks which failure ended it and
// that the elapsed seconds fall inside a window. The window proves that the intended bound fired,
// and not another one or the answer itself.
TEST_F(DeploymentClientTest, EachTimeBoundEndsItsOwnKindOfWait) {
  // The answer's size tells the drip rate that makes it take about two seconds.
  const std::size_t answerSize = PostInSession().body.size();
  // Keeps the rate below from rounding down to zero: the smallest size let through, 11, still
  // gives 5.
  ASSERT_GT(answerSize, 10u);
  // Half the answer per second, so 1000 bytes would drip at 500 a second and take about two
  // seconds.
  const int twoSecondsRate = static_cast<int>(answerSize / 2);
  const SilentPort silent;
  struct Case {
    const char* name;
    // Runs after the settings are back at their defaults, so a row names just the bounds it cares
    // about.
    std::function<void(QORHttpSettings&)> bounds;
    mockplm::Fault fault;
    // TLS to a port that never answers, else the mock server.
    bool silentTls;
    bool post;
    QORHttpFailure failure;
    // Seconds. The lower limit sits a little under the configured bound, 0.25 for 300 ms, to leave
    // room for timer slack.
    double notBefore;
    double within;
  };
  const Case cases[] = {
      {"a TLS handshake that never ends",
       [](QORHttpSettings& s) {
         // A total bound of 0 means none, which leaves the connect bound as the one that must end
         // this wait.
         s.connectTimeoutMs = 300;
         s.totalTimeoutMs = 0;
       },
       {}, true, false, QORHttpFailure::kConnectTimeout, 0.25, 2.5},
      {"no byte for a second",
       [](QORHttpSettings& s) {
         // The server holds its answer for four seconds. The upper limit of 3.5 shows that the
         // client gave up before that answer could come.
         s.lowSpeedSeconds = 1;
         s.totalTimeoutMs = 0;
       },
       mockplm::Fault::Delay(4000), false, false, QORHttpFailure::kIdleTimeout, 0.9, 3.5},
      {"the whole exchange past its bound",
       [](QORHttpSettings& s) {
         // The idle bound is far longer than the four-second delay, so the 300 ms total bound has
         // to be what ends the exchange.
         s.lowSpeedSeconds = 30;
         s.totalTimeoutMs = 300;
       },
       mockplm::Fault::Delay(4000), false, false, QORHttpFailure::kTotalTimeout, 0.25, 2.5},
      {"slow but flowing, under the idle bound and no total bound",
       [](QORHttpSettings& s) {
         // Bytes keep arriving within each second, so the one-second idle bound must not fire
         // although the whole answer takes about two. The lower limit of 1.0 proves that the drip
         // really slowed it.
         s.lowSpeedSeconds = 1;
         s.totalTimeoutMs = 0;
       },
       mockplm::Fault::Drip(twoSecondsRate), false, true, QORHttpFailure::kNone, 1.0, 6.0},
      {"slow but flowing, past the total bound",
       [](QORHttpSettings& s) {
         // The same drip needs about two seconds, so 700 ms cuts it off midway. Ending under 1.9
         // shows that the answer was not simply read to its end.
         s.lowSpeedSeconds = 1;
         s.totalTimeoutMs = 700;
       },
       mockplm::Fault::Drip(twoSecondsRate), false, true, QORHttpFailure::kTotalTimeout, 0.6, 1.9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Back to default settings first, or the bounds of the previous row would also govern this
    // one.
    Change([](QORHttpSettings& s) { s = QORHttpSettings{}; });
    // Without a fresh session a connection kept from the row before could be reused, and its state
    // would leak into this measurement.
    QORHttpSessionTesting::ResetSession();
    // The lambda returns the bounded exchange alone, so the session's own GET does not count
    // towards the seconds checked below.
    const Outcome outcome = [&] {
      if (c.silentTls) {
        Change(c.bounds);
        return Fetch("https://127.0.0.1:" + std::to_string(silent.Port()) + "/");
      }
      // The session's GET goes before the bounds and the fault apply.
      const Outcome csrf = Fetch(Url(kCsrfTarget));
      // An ASSERT would not compile here, since it returns void from a lambda that returns an
      // Outcome.
      EXPECT_EQ(csrf.statusCode, "200");
      Change(c.bounds);
      Server().SetFault(c.fault);
      if (!c.post) return Fetch(Url(kCsrfTarget));
      return Fetch(Url(kGraphTarget), SessionHeaders(), kGraphBody);
    }();
    // The mock server is shared by the rows, so a fault left in place would also slow the next
    // row's session GET.
    Server().ClearFault();
    EXPECT_EQ(outcome.facts.failure, c.failure) << outcome.facts.error;
    EXPECT_EQ(outcome.facts.completed, c.failure == QORHttpFailure::kNone);
    // Despite its name, downloaded is a result code and not a byte count: 0 stands for success.
    EXPECT_EQ(outcome.downloaded == 0, c.failure == QORHttpFailure::kNone);
    EXPECT_FALSE(outcome.facts.failedAtProxy);
    EXPECT_GE(outcome.seconds, c.notBefore);
    EXPECT_LT(outcome.seconds, c.within);
  }
}

// The rows fail at different stages of an exchange: name lookup, TCP connect, TLS handshake and
// certificate check. The last row succeeds, to show that a whole answer is not sorted as a
// failure.
TEST_F(DeploymentClientTest, FailuresAreSortedByWhatToDoAboutThem) {
  const ClosedPort closed;
  const TlsMaterial tls;
  ASSERT_TRUE(tls.Ok()) << tls.Error();
  // Its certificate comes from the test CA, and this test gives the client no CA bundle, so the
  // chain cannot be verified.
  mockplm::MockPlmServer secure(HttpsServerOptions(tls));
  ASSERT_TRUE(secure.Start());
  struct Case {
    const char* name;
    std::string url;
    QORHttpFailure failure;
  };
  // The .invalid domain is reserved and is guaranteed not to resolve. The clear-text server does
  // not answer with TLS, so that handshake breaks before there is a certificate to judge: kTls and
  // not kCertificate.
  const Case cases[] = {
      {"refused", closed.Url("/"), QORHttpFailure::kConnect},
      {"a name that does not resolve", "http://plm.invalid/", QORHttpFailure::kResolve},
      {"an untrusted certificate", secure.Origin() + kCsrfTarget, QORHttpFailure::kCertificate},
      {"TLS spoken to a clear-text server", "https://127.0.0.1:" + std::to_string(Server().Port()) + "/",
       QORHttpFailure::kTls},
      {"a whole answer", Url(kCsrfTarget), QORHttpFailure::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Fetch(c.url);
    EXPECT_EQ(outcome.facts.failure, c.failure) << outcome.facts.error;
    EXPECT_FALSE(outcome.facts.failedAtProxy);
  }
}

// An HTTP/2-only server (nghttpd), in clear text and over TLS, serving one file.
class Http2OnlyServer {
 public:
  // A null tls means clear text. nghttpd serves files out of dir, so the folder must outlive this
  // object; the test declares its folders before the servers for that reason.
  Http2OnlyServer(const TempDir& dir, const TlsMaterial* tls) : m_port(FreePort()) {
    (void)dir.Write("probe", "hello over h2\n");
    std::vector<std::string> argv = {"nghttpd", "-d", dir.Path(), std::to_string(m_port)};
    if (tls == nullptr) {
      // Options have to come before the port, hence the insertion right behind the program name.
      // The key and the certificate go after the port, in that order.
      argv.insert(argv.begin() + 1, "--no-tls");
    } else {
      argv.push_back(tls->File("server.key"));
      argv.push_back(tls->File("server.pem"));
    }
    m_process = std::make_unique<BackgroundProcess>(argv);
  }

  // The process starts in the background, so a test must check this before its first request.
  bool Ready() const { return AcceptsConnections(m_port); }
  // The scheme must match how the server was constructed: https with TLS material, http without.
  std::string Url(const char* scheme) const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_port) + "/probe";
  }

 private:
  int m_port;
  std::unique_ptr<BackgroundProcess> m_process;
};

// command is a shell builtin, so the lookup has to run through sh. Exit code 0 means that the
// program was found on the PATH.
bool HaveNghttpd() { return RunProgram({"sh", "-c", "command -v nghttpd"}).exitCode == 0; }

TEST_F(DeploymentClientTest, Http2ByAlpnOrPriorKnowledgeAndHttp11WhenHeld) {
  if (!HaveNghttpd()) GTEST_SKIP() << "nghttpd (nghttp2-server) is not installed";
  const TlsMaterial tls;
  ASSERT_TRUE(tls.Ok()) << tls.Error();
  const TempDir clearDir;
  const TempDir tlsDir;
  const Http2OnlyServer clear(clearDir, nullptr);
  const Http2OnlyServer secure(tlsDir, &tls);
  ASSERT_TRUE(clear.Ready());
  ASSERT_TRUE(secure.Ready());
  // The CA stays set for the whole test, so the TLS rows differ in protocol version and not in
  // trust.
  Change([&](QORHttpSettings& s) { s.caBundle = tls.File("ca.pem"); });
  struct Case {
    const char* name;
    QORHttpVersion version;
    std::string url;
    // Empty: the exchange fails with kEmptyReply.
    std::string spoken;
  };
  // ALPN is part of the TLS handshake, so in clear text a negotiating client has nothing to go by
  // and speaks HTTP/1.1. The HTTP/2-only server gives no usable reply to that, nor to a client
  // held to 1.1 over TLS, hence the empty entries.
  const Case cases[] = {
      {"TLS, negotiated by ALPN", QORHttpVersion::kNegotiate, secure.Url("https"), "HTTP/2"},
      {"TLS, held to 1.1", QORHttpVersion::kHttp11, secure.Url("https"), ""},
      {"TLS, the URL's request-line suffix still negotiates", QORHttpVersion::kNegotiate,
       secure.Url("https") + " HTTP/1.1", "HTTP/2"},
      {"clear text, prior knowledge", QORHttpVersion::kHttp2PriorKnowledge, clear.Url("http"), "HTTP/2"},
      {"clear text, negotiated: nothing to negotiate with", QORHttpVersion::kNegotiate, clear.Url("http"), ""},
      {"an HTTP/1.1 server, negotiated", QORHttpVersion::kNegotiate, Url(kCsrfTarget), "HTTP/1.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Change([&](QORHttpSettings& s) { s.httpVersion = c.version; });
    // A connection kept from the row before already has its protocol settled, and reusing it would
    // hide the version set here.
    QORHttpSessionTesting::ResetSession();
    const Outcome outcome = Fetch(c.url);
    // No version was spoken in a failed exchange, so the fact must stay empty, and the checks for
    // a good answer are skipped.
    if (c.spoken.empty()) {
      EXPECT_EQ(outcome.facts.failure, QORHttpFailure::kEmptyReply) << outcome.facts.error;
      EXPECT_EQ(outcome.facts.httpVersion, "");
      continue;
    }
    EXPECT_EQ(outcome.downloaded, 0) << outcome.facts.error;
    EXPECT_EQ(outcome.statusCode, "200");
    EXPECT_EQ(outcome.facts.httpVersion, c.spoken);
  }
  // Both requests of a session go over one HTTP/2 connection.
  Change([](QORHttpSettings& s) { s.httpVersion = QORHttpVersion::kNegotiate; });
  QORHttpSessionTesting::ResetSession();
  EXPECT_EQ(Fetch(secure.Url("https")).body, "hello over h2\n");
  const Outcome second = Fetch(secure.Url("https"));
  EXPECT_EQ(second.facts.httpVersion, "HTTP/2");
  EXPECT_EQ(second.facts.connectionsOpened, 0);
}

TEST_F(DeploymentClientTest, UserAgentComesFromTheSettings) {
  struct Case {
    const char* name;
    // No value picks the module's default, while an empty string is a setting of its own that
    // turns the header off.
    std::optional<std::string> setting;
    std::string headerLines;
    // Empty: no User-Agent header arrives.
    std::string arrives;
  };
  const Case cases[] = {
      {"the module's default", std::nullopt, "", QORHttpSettings::DefaultUserAgent()},
      {"a caller's own", "hvkweb/9.9", "", "hvkweb/9.9"},
      {"none", "", "", ""},
      {"a header line wins over the setting", "hvkweb/9.9", "User-Agent: probe/1\r\n", "probe/1"},
  };
  EXPECT_TRUE(QORHttpSettings::DefaultUserAgent().starts_with("QORHvkWeb/"));
  // Something must follow the slash; the prefix alone does not pass.
  EXPECT_GT(QORHttpSettings::DefaultUserAgent().size(), std::string("QORHvkWeb/").size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Change([&](QORHttpSettings& s) { s.userAgent = c.setting.value_or(QORHttpSettings::DefaultUserAgent()); });
    // Drops what earlier rows recorded, so that the single request expected below is this row's.
    Server().ClearRequests();
    ASSERT_EQ(Fetch(Url(kCsrfTarget), c.headerLines).statusCode, "200");
    const auto requests = Server().Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The count shows that a caller's header line replaces the setting: two User-Agent headers
    // would fail here even if the first had the right value.
    EXPECT_EQ(requests[0].HeaderCount("User-Agent"), c.arrives.empty() ? 0 : 1);
    EXPECT_EQ(requests[0].Header("User-Agent"), c.arrives);
  }
}

// Rows cover each source of trust alone, then pairs in which one CA is right and the other wrong.
// The outcome of a pair tells which source was consulted.
TEST_F(DeploymentClientTest, TrustComesFromTheSettingsElseTheEnvironment) {
  const TlsMaterial tls;
  ASSERT_TRUE(tls.Ok()) << tls.Error();
  mockplm::MockPlmServer secure(HttpsServerOptions(tls));
  ASSERT_TRUE(secure.Start());
  // A folder of hashed CA certificates, as SSL_CERT_DIR names one.
  const TempDir hashed;
  std::ifstream ca(tls.File("ca.pem"));
  (void)hashed.Write("ca.pem", std::string(std::istreambuf_iterator<char>(ca), {}));
  // OpenSSL finds a CA in a folder by a file name made from the hash of its subject. rehash
  // creates those links; without them ca.pem would lie there unfound.
  ASSERT_EQ(RunProgram({"openssl", "rehash", hashed.Path()}).exitCode, 0);
  // A CA of its own, which signed nothing the server shows.
  const TempDir other;
  const std::string wrong = other.Path() + "/other-ca.pem";
  // A real, well-formed self-signed CA, so rows that use it fail because it did not sign the
  // server's certificate and not because the file cannot be read.
  ASSERT_EQ(RunProgram({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-keyout", other.Path() + "/other-ca.key", "-out", wrong, "-days", "2", "-subj",
                        "/CN=other-ca"})
                .exitCode,
            0);
  struct Case {
    const char* name;
    std::string caBundle;
    std::string caDirectory;
    EnvChanges env;
    bool trusted;
  };
  // With CURL_CA_BUNDLE wrong and SSL_CERT_FILE right the fetch must fail, which proves that the
  // first is taken and there is no falling back to the second. The settings are tested the same
  // way, with the right and the wrong CA swapped.
  const Case cases[] = {
      {"nothing set", "", "", {}, false},
      {"CURL_CA_BUNDLE", "", "", {{"CURL_CA_BUNDLE", tls.File("ca.pem")}}, true},
      {"SSL_CERT_FILE", "", "", {{"SSL_CERT_FILE", tls.File("ca.pem")}}, true},
      {"SSL_CERT_DIR", "", "", {{"SSL_CERT_DIR", hashed.Path()}}, true},
      {"CURL_CA_BUNDLE before SSL_CERT_FILE", "", "",
       {{"CURL_CA_BUNDLE", wrong}, {"SSL_CERT_FILE", tls.File("ca.pem")}}, false},
      {"the setting wins", tls.File("ca.pem"), "", {{"CURL_CA_BUNDLE", wrong}}, true},
      {"the setting wins, also when it is wrong", wrong, "", {{"CURL_CA_BUNDLE", tls.File("ca.pem")}}, false},
      {"a folder in the settings", "", hashed.Path(), {{"SSL_CERT_FILE", wrong}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<ScopedEnv>> env;
    // All three variables are unset before the row's own are applied, so that the environment of
    // the machine running the tests cannot decide the outcome.
    for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE", "SSL_CERT_DIR"})
      env.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    for (const auto& [name, value] : c.env) env.push_back(std::make_unique<ScopedEnv>(name.c_str(), value));
    Change([&](QORHttpSettings& s) {
      s.caBundle = c.caBundle;
      s.caDirectory = c.caDirectory;
    });
    // Certificates are checked in the handshake. A kept connection would skip it and pass on the
    // trust of an earlier row.
    QORHttpSessionTesting::ResetSession();
    const Outcome outcome = Fetch(secure.Origin() + kCsrfTarget);
    EXPECT_EQ(outcome.downloaded == 0, c.trusted) << outcome.facts.error;
    EXPECT_EQ(outcome.facts.failure, c.trusted ? QORHttpFailure::kNone : QORHttpFailure::kCertificate);
  }
}

TEST_F(DeploymentClientTest, TlsFactsNameTheCertificateThatServedOrFailed) {
  const TlsMaterial tls;
  ASSERT_TRUE(tls.Ok()) << tls.Error();
  mockplm::MockPlmServer secure(HttpsServerOptions(tls));
  ASSERT_TRUE(secure.Start());
  // A server on another loopback address, which its certificate does not name.
  mockplm::Options otherOptions = HttpsServerOptions(tls);
  // Both servers show the same certificate, so only the address differs and the name check is what
  // must fail.
  otherOptions.host = "127.0.0.2";
  mockplm::MockPlmServer misnamed(otherOptions);
  ASSERT_TRUE(misnamed.Start());

  // Untrusted: the certificate that failed is the server's, issued by the test CA.
  const Outcome untrusted = Fetch(secure.Origin() + kCsrfTarget);
  // The facts must be filled in although the handshake failed, since they tell which certificate
  // was refused and who issued it.
  EXPECT_EQ(untrusted.facts.failure, QORHttpFailure::kCertificate);
  EXPECT_EQ(untrusted.facts.tls.subject, "CN = localhost");
  EXPECT_EQ(untrusted.facts.tls.issuer, "CN = qor-test-ca");
  EXPECT_FALSE(untrusted.facts.tls.expiry.empty());

  // With the CA trusted the chain is good, which leaves the wrong name as the reason for the next
  // failure.
  Change([&](QORHttpSettings& s) { s.caBundle = tls.File("ca.pem"); });
  const Outcome wrongName = Fetch(misnamed.Origin() + kCsrfTarget);
  EXPECT_EQ(wrongName.facts.failure, QORHttpFailure::kCertificate) << wrongName.facts.error;
  EXPECT_EQ(wrongName.facts.tls.subject, "CN = localhost");
  EXPECT_EQ(wrongName.facts.tls.issuer, "CN = qor-test-ca");

  // Trusted: the facts of every exchange, also on a kept connection with no handshake.
  QORHttpSessionTesting::ResetSession();
  // The order matters: the first round opens the connection that the second one must find and
  // reuse.
  for (const char* round : {"new connection", "kept connection"}) {
    SCOPED_TRACE(round);
    const Outcome trusted = Fetch(secure.Origin() + kCsrfTarget);
    ASSERT_EQ(trusted.downloaded, 0) << trusted.facts.error;
    EXPECT_EQ(trusted.facts.connectionsOpened, std::string(round) == "new connection" ? 1 : 0);
    // The prefix accepts TLS 1.2 as well as 1.3, whichever the two sides agree on.
    EXPECT_TRUE(trusted.facts.tls.version.starts_with("TLSv1.")) << trusted.facts.tls.version;
    EXPECT_FALSE(trusted.facts.tls.cipher.empty());
    EXPECT_EQ(trusted.facts.tls.subject, "CN = localhost");
    EXPECT_EQ(trusted.facts.tls.issuer, "CN = qor-test-ca");
    // "Jan  4 14:00:00 2027 GMT": two days from the certificate's making.
    EXPECT_TRUE(trusted.facts.tls.expiry.ends_with(" GMT")) << trusted.facts.tls.expiry;
  }
  // A clear-text exchange straight after the TLS ones shows that their facts do not linger into
  // the next outcome.
  const Outcome clear = Fetch(Url(kCsrfTarget));
  EXPECT_EQ(clear.facts.tls.version, "");
  EXPECT_EQ(clear.facts.tls.subject, "");
}

TEST_F(DeploymentClientTest, ConnectionFactsTellNewConnectionsAddressesAndResends) {
  // The server drops the kept connection when the second request arrives on it, without a
  // word; libcurl sends that request again on a fresh connection.
  ScriptedHttpServer server({HttpAnswer("200 OK", "", "one"), ScriptedHttpServer::kCloseInstead,
                             HttpAnswer("200 OK", "", "two"), HttpAnswer("200 OK", "", "three")});
  const std::string port = server.Origin().substr(server.Origin().rfind(':') + 1);
  struct Case {
    const char* name;
    std::string body;
    long opened;
    int resends;
  };
  // The rows follow the server's script and cannot be reordered. The second fetch uses up two
  // entries, the close and then "two", so it reports one new connection and one resend.
  const Case cases[] = {
      {"the first request", "one", 1, 0},
      {"the kept connection dropped", "two", 1, 1},
      {"the fresh connection kept", "three", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Fetch(server.Origin() + "/probe");
    EXPECT_EQ(outcome.body, c.body) << outcome.facts.error;
    EXPECT_EQ(outcome.facts.connectionsOpened, c.opened);
    EXPECT_EQ(outcome.facts.resends, c.resends);
    EXPECT_EQ(outcome.facts.remoteAddress, "127.0.0.1:" + port);
  }
  // Three fetches, two connections: the first, and the one that replaced it and also carried the
  // third fetch.
  EXPECT_EQ(server.ConnectionsAccepted(), 2);
  // One more than the fetches, because the request that met the close was received and counted
  // before it was sent again.
  EXPECT_EQ(server.Requests().size(), 4u);
}

TEST_F(DeploymentClientTest, AnswersTellWhatALoginWallWants) {
  const std::string html = "<html><body>Sign in</body></html>";
  // One answer per row, handed out in this order. The comma inside the quoted realm is there to
  // trip a parser that splits challenges at commas: "main" must not come out as a scheme.
  ScriptedHttpServer server({
      HttpAnswer("302 Found", "Location: https://sso.example/login?next=%2Fplm\r\n", ""),
      HttpAnswer("401 Unauthorized",
                 "WWW-Authenticate: Basic realm=\"plm, main\", charset=\"UTF-8\"\r\n"
                 "WWW-Authenticate: Negotiate\r\nWWW-Authenticate: Bearer realm=\"x\", error=\"invalid_token\"\r\n",
                 ""),
      HttpAnswer("200 OK", "Content-Type: text/html; charset=utf-8\r\n", html),
      HttpAnswer("200 OK", "", "{}"),
  });
  struct Case {
    const char* name;
    std::string status;
    std::string contentType;
    std::string location;
    std::vector<std::string> schemes;
  };
  // The redirect is reported and not followed, so the status stays 302 and the location keeps its
  // percent-encoding. Schemes are expected in the order of their header lines, without their
  // parameters.
  const Case cases[] = {
      {"a redirect to a login", "302", "", "https://sso.example/login?next=%2Fplm", {}},
      {"an authentication challenge", "401", "", "", {"Basic", "Negotiate", "Bearer"}},
      {"an HTML page", "200", "text/html; charset=utf-8", "", {}},
      {"no hints at all", "200", "", "", {}},
  };
  // Each pass makes a single request and so uses up one scripted answer, which keeps rows and
  // answers in step.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Fetch(server.Origin() + "/plm");
    EXPECT_EQ(outcome.statusCode, c.status);
    EXPECT_EQ(outcome.facts.contentType, c.contentType);
    EXPECT_EQ(outcome.facts.location, c.location);
    EXPECT_EQ(outcome.facts.authenticateSchemes, c.schemes);
  }
}

}  // namespace

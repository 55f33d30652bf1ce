// hvkweb behind a real nginx, started with the files of docs/deployment/: the stock proxy
// that drops the token header, the documented one (TLS, HTTP/2, gzip, kept connections),
// its failures (502, 504, 413), a login wall in front of the server, and hvkweb doctor.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "ChainDataset.h"
#include "ChildProcess.h"
#include "ClosedPort.h"
#include "DeployFixture.h"
#include "HvkwebRun.h"
#include "QORHvkWireFormat.h"
#include "RealProgram.h"
#include "TestEnv.h"
#include "VersionGraphBody.h"

using testing::HasSubstr;

namespace {

// One request as the documented configuration's log_format "plm" writes it.
struct AccessLine {
  std::string method;
  std::string target;
  int status = 0;
  long connection = 0;
  std::string protocol;
  // "-" when nginx did not compress the answer.
  std::string gzipRatio;
  std::string userAgent;
};

// The word of `line` that follows `name` ("connection="), up to the next blank.
std::string Field(const std::string& line, const std::string& name) {
  const std::size_t at = line.find(" " + name);
  if (at == std::string::npos) return "";
  const std::size_t start = at + 1 + name.size();
  return line.substr(start, line.find(' ', start) - start);
}

std::vector<AccessLine> ParseAccessLog(const std::string& log) {
  std::vector<AccessLine> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    // ... "METHOD TARGET PROTOCOL" STATUS BYTES connection=...
    const std::size_t open = line.find('"');
    const std::size_t close = line.find('"', open + 1);
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream request(line.substr(open + 1, close - open - 1));
    std::istringstream after(line.substr(close + 1));
    AccessLine entry;
    request >> entry.method >> entry.target;
    after >> entry.status;
    entry.connection = std::atol(Field(line, "connection=").c_str());
    entry.protocol = Field(line, "protocol=");
    entry.gzipRatio = Field(line, "gzip=");
    const std::size_t agent = line.find(" agent=\"");
    if (agent != std::string::npos) entry.userAgent = line.substr(agent + 8, line.rfind('"') - agent - 8);
    lines.push_back(entry);
  }
  return lines;
}

class DeployNginxTest : public DeployFixture {
 protected:
  static void SetUpTestSuite() { StartUpstream(ChainDataset(400, 3)); }
  void SetUp() override {
    DeployFixture::SetUp();
    RequireProgram("nginx");
  }

  // The documented configuration's own values, which a case may change.
  static Placeholders Documented(Placeholders changes = {}) {
    Placeholders values = {{"UPSTREAM", UpstreamAddress()}, {"BODY_LIMIT", "8m"}, {"READ_TIMEOUT", "120s"}};
    for (const auto& [name, value] : changes) {
      for (auto& entry : values) {
        if (entry.first == name) entry.second = value;
      }
    }
    return WithTls(values);
  }

  // What nginx-stock.conf needs filled.
  static Placeholders Stock() { return WithTls({{"UPSTREAM", UpstreamAddress()}}); }

  // Starts nginx with `templatePath` filled with `values`.
  static std::unique_ptr<RealProgram> StartNginx(const std::string& templatePath, const Placeholders& values) {
    auto nginx = std::make_unique<RealProgram>("nginx");
    const std::string config = nginx->WriteConfig("nginx.conf", templatePath, values);
    const bool started = nginx->Start({"nginx", "-p", nginx->Dir(), "-c", config, "-g", "daemon off;"});
    EXPECT_TRUE(started) << nginx->Error();
    return started ? std::move(nginx) : nullptr;
  }

  // The https URL of the PLM application behind `nginx`.
  static std::string Behind(const RealProgram& nginx, const std::string& uri = "/plm") {
    return "https://127.0.0.1:" + std::to_string(nginx.Port()) + uri;
  }

  // The access log's lines once it holds at least `count` (nginx writes a line as a request
  // ends, which may come just after the client has its answer); waits at most two seconds.
  static std::vector<AccessLine> LoggedRequests(const RealProgram& nginx, std::size_t count) {
    std::vector<AccessLine> lines;
    for (int i = 0; i < 100; ++i) {
      lines = ParseAccessLog(nginx.Log("access.log"));
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return lines;
  }

  static std::vector<std::string> SomeIds(std::size_t count) {
    std::vector<std::string> ids = VersionIds(Upstream().GetOptions().dataset);
    ids.resize(count);
    return ids;
  }

  static std::vector<std::string> WithIds(std::vector<std::string> args, const std::vector<std::string>& ids) {
    args.insert(args.end(), ids.begin(), ids.end());
    return args;
  }
};

TEST_F(DeployNginxTest, StockNginxDropsTheTokenHeaderAndEveryPostSaysWhy) {
  const auto nginx = StartNginx(DeploymentFile("nginx-stock.conf"), Stock());
  ASSERT_TRUE(nginx);
  const TempDir recording;
  const std::string id = SomeIds(1).front();
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"versions", {"versions", id}},
      {"record", {"record", "--out", recording.Path(), id}},
      {"request", {"request", "--fail", "--csrf", qorwire::kVersionGraphPath, VersionGraphBody({id})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Upstream().ClearRequests();
    const ProcessResult run = RunHvkweb(Aimed(c.args, Behind(*nginx)));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // The server's own words, and the way out: the header with "_" that a proxy drops.
    const std::string said = run.out + run.err;
    EXPECT_THAT(said, HasSubstr("403"));
    EXPECT_THAT(said, HasSubstr("invalid CSRF token"));
    EXPECT_THAT(run.err, testing::ContainsRegex("proxy[^\n]*_[^\n]*docs/deployment.md"));
    // What made it so: the POST reached the server without its token header.
    int posts = 0;
    for (const mockplm::RecordedRequest& request : Upstream().Requests()) {
      if (request.method != "POST") continue;
      ++posts;
      EXPECT_EQ(request.HeaderCount(qorwire::kCsrfTokenHeader), 0);
      EXPECT_EQ(request.Header(qorwire::kSecurityContextHeader), kContext);
    }
    EXPECT_GE(posts, 1);
  }
}

TEST_F(DeployNginxTest, DocumentedNginxGivesTheDirectAnswersOverOneConnection) {
  const auto nginx = StartNginx(DeploymentFile("nginx-tls.conf"), Documented());
  ASSERT_TRUE(nginx);
  const std::vector<std::string> question = WithIds({"versions", "--format", "json"}, SomeIds(60));
  const ProcessResult direct = RunHvkweb(Direct(question));
  ASSERT_EQ(direct.exitCode, 0) << direct.err;
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string protocol;
  };
  const Case cases[] = {
      {"by ALPN", {}, "HTTP/2.0"},
      {"held to HTTP/1.1", {"--http1.1"}, "HTTP/1.1"},
  };
  std::size_t logged = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = question;
    args.insert(args.begin() + 1, c.options.begin(), c.options.end());
    args.insert(args.begin() + 1, "-v");
    const ProcessResult run = RunHvkweb(Aimed(args, Behind(*nginx)));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, direct.out);

    const std::vector<AccessLine> all = LoggedRequests(*nginx, logged + 2);
    ASSERT_EQ(all.size(), logged + 2) << nginx->Log("access.log");
    const AccessLine& get = all[logged];
    const AccessLine& post = all[logged + 1];
    logged = all.size();
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.status, 200);
    // One TLS connection carried the token request and the question.
    EXPECT_EQ(get.connection, post.connection);
    EXPECT_EQ(get.protocol, c.protocol);
    EXPECT_EQ(post.protocol, c.protocol);
    // nginx compressed the answer (the server behind it never does), and -v says so.
    EXPECT_NE(post.gzipRatio, "-");
    EXPECT_THAT(run.err, testing::ContainsRegex("< [Cc]ontent-[Ee]ncoding: gzip"));
    EXPECT_THAT(run.err, HasSubstr(c.protocol == "HTTP/2.0" ? "HTTP/2" : "HTTP/1.1"));
  }
}

TEST_F(DeployNginxTest, TrustComesFromTheCaOptionOrTheEnvironment) {
  const auto nginx = StartNginx(DeploymentFile("nginx-tls.conf"), Documented());
  ASSERT_TRUE(nginx);
  const std::string ca = Tls().File("ca.pem");
  // The system's own certificates, which do not know the test's CA.
  const EnvChanges untrusted = {
      {"CURL_CA_BUNDLE", std::nullopt}, {"SSL_CERT_FILE", std::nullopt}, {"SSL_CERT_DIR", std::nullopt}};
  struct Case {
    const char* name;
    bool withCa;
    EnvChanges env;
    bool trusted;
  };
  const Case cases[] = {
      {"--cacert", true, untrusted, true},
      {"SSL_CERT_FILE", false, {{"CURL_CA_BUNDLE", std::nullopt}, {"SSL_CERT_FILE", ca}}, true},
      {"CURL_CA_BUNDLE", false, {{"CURL_CA_BUNDLE", ca}, {"SSL_CERT_FILE", std::nullopt}}, true},
      {"--cacert over the environment", true, {{"CURL_CA_BUNDLE", "/nonexistent/ca.pem"}}, true},
      {"nothing that knows the CA", false, untrusted, false},
  };
  std::size_t logged = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult run = RunHvkweb(Aimed({"versions", "-v", SomeIds(1).front()}, Behind(*nginx), c.withCa), c.env);
    if (!c.trusted) {
      EXPECT_EQ(run.exitCode, 1) << run.err;
      // The certificate refused is named by its subject and issuer, and the way to trust it.
      for (const char* word : {"CN = localhost", "CN = qor-test-ca", "--cacert"}) EXPECT_THAT(run.err, HasSubstr(word));
      continue;
    }
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // -v tells what the TLS connection was: the protocol and the certificate's issuer.
    EXPECT_THAT(run.err, HasSubstr("TLSv1."));
    EXPECT_THAT(run.err, HasSubstr("qor-test-ca"));
    const std::vector<AccessLine> lines = LoggedRequests(*nginx, logged + 2);
    ASSERT_GE(lines.size(), logged + 2);
    for (std::size_t i = logged; i < lines.size(); ++i) EXPECT_THAT(lines[i].userAgent, testing::StartsWith("hvkweb/"));
    logged = lines.size();
  }
}

TEST_F(DeployNginxTest, ProxyFailuresNameTheStatusAndTheWayOut) {
  const ClosedPort down;
  const std::vector<std::string> ids = SomeIds(3);
  struct Case {
    const char* name;
    Placeholders changes;
    mockplm::Fault fault;
    int status;
    // Words the error carries besides the status.
    std::vector<std::string> words;
    bool tokenRequestFailed;
  };
  const Case cases[] = {
      {"upstream down", {{"UPSTREAM", "127.0.0.1:" + std::to_string(down.Number())}}, {}, 502, {"Bad Gateway"}, true},
      {"upstream slower than proxy_read_timeout",
       {{"READ_TIMEOUT", "1s"}},
       mockplm::Fault::Delay(2500),
       504,
       {"Gateway Time-out"},
       true},
      // Halved down to one id, the last refusal names the size refused.
      {"body over client_max_body_size", {{"BODY_LIMIT", "1"}}, {}, 413, {" bytes", "one id"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Upstream().SetFault(c.fault);
    const auto nginx = StartNginx(DeploymentFile("nginx-tls.conf"), Documented(c.changes));
    ASSERT_TRUE(nginx);
    const ProcessResult run = RunHvkweb(Aimed(WithIds({"versions"}, ids), Behind(*nginx)));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_THAT(run.err, HasSubstr(std::to_string(c.status)));
    for (const std::string& word : c.words) EXPECT_THAT(run.err, HasSubstr(word));
    // A failed token request is told first, before the question that went on without it.
    if (c.tokenRequestFailed) {
      EXPECT_LT(run.err.find("token request"), run.err.find("POST"));
    }
    bool answered = false;
    for (const AccessLine& line : LoggedRequests(*nginx, 2)) answered = answered || line.status == c.status;
    EXPECT_TRUE(answered) << nginx->Log("access.log");
  }
}

TEST_F(DeployNginxTest, ASmallBodyLimitIsMetByHalvingTheBatch) {
  // 1k takes about twenty ids a request; hvkweb starts at 100 and halves on each 413.
  const auto nginx = StartNginx(DeploymentFile("nginx-tls.conf"), Documented({{"BODY_LIMIT", "1k"}}));
  ASSERT_TRUE(nginx);
  const std::vector<std::string> question = WithIds({"versions", "--format", "json", "--batch", "100"}, SomeIds(150));
  const ProcessResult direct = RunHvkweb(Direct(question));
  ASSERT_EQ(direct.exitCode, 0) << direct.err;
  const ProcessResult run = RunHvkweb(Aimed(question, Behind(*nginx)));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, direct.out);
  EXPECT_THAT(run.err, HasSubstr("413"));
  int refused = 0;
  for (const AccessLine& line : LoggedRequests(*nginx, 4)) refused += line.status == 413 ? 1 : 0;
  EXPECT_GE(refused, 1);
}

TEST_F(DeployNginxTest, ALoginWallIsNamedForWhatItIs) {
  const ClosedPort loginPage;
  const auto nginx = StartNginx(QOR_TESTDATA_DIR "/nginx-login-wall.conf",
                                {{"LOGIN", "http://127.0.0.1:" + std::to_string(loginPage.Number()) + "/sso/login"}});
  ASSERT_TRUE(nginx);
  const std::string origin = "http://127.0.0.1:" + std::to_string(nginx->Port());
  struct Case {
    const char* name;
    std::string uri;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"302 to a login page", "/redirect", {"302", "/sso/login", "--cookie-file"}},
      {"401 asking to authenticate", "/challenge", {"401", "Basic", "Negotiate"}},
      {"HTML page where JSON was expected", "/page", {"HTML page", "Sign in"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult run = RunHvkweb(Aimed({"versions", SomeIds(1).front()}, origin + c.uri));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    for (const std::string& word : c.words) EXPECT_THAT(run.err, HasSubstr(word));
  }
}

TEST_F(DeployNginxTest, DoctorNamesTheDroppedHeaderAndPassesTheDocumentedProxy) {
  const auto stock = StartNginx(DeploymentFile("nginx-stock.conf"), Stock());
  const auto documented = StartNginx(DeploymentFile("nginx-tls.conf"), Documented());
  ASSERT_TRUE(stock && documented);

  const ProcessResult broken = RunHvkweb(Aimed({"doctor"}, Behind(*stock)));
  EXPECT_NE(broken.exitCode, 0) << broken.out << broken.err;
  EXPECT_THAT(broken.out + broken.err, HasSubstr(qorwire::kCsrfTokenHeader));
  EXPECT_THAT(broken.out + broken.err, HasSubstr("docs/deployment.md"));

  const ProcessResult working = RunHvkweb(Aimed({"doctor"}, Behind(*documented)));
  EXPECT_EQ(working.exitCode, 0) << working.out << working.err;
  EXPECT_THAT(working.out + working.err, HasSubstr("HTTP/2"));
}

}  // namespace

namespace {

// The document shows the files that these tests run: each one is named there.
TEST(DeploymentDocument, NamesEveryConfigurationItShows) {
  const std::string document = ReadFile(DeploymentFile("../deployment.md"));
  ASSERT_FALSE(document.empty());
  const std::vector<std::string> files = FileNamesIn(DeploymentFile(""));
  EXPECT_GE(files.size(), 5u);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    EXPECT_THAT(document, HasSubstr("(deployment/" + file + ")"));
  }
}

}  // namespace

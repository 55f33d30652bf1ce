/*
 * Keeps one mock server and one set of TLS files for a suite, and aims a command's arguments at a
 * proxy or at that server. StartUpstream must come first, since the accessors dereference the two
 * static pointers. SetUp then clears the faults and requests the test before left behind.
 */
#include "DeployFixture.h"

std::unique_ptr<mockplm::MockPlmServer> DeployFixture::s_upstream;
std::unique_ptr<TlsMaterial> DeployFixture::s_tls;

void DeployFixture::StartUpstream(mockplm::Dataset dataset) {
  mockplm::Options options;
  options.securityContext = kContext;
  options.dataset = std::move(dataset);
  options.compress = false;
  s_upstream = std::make_unique<mockplm::MockPlmServer>(options);
  ASSERT_TRUE(s_upstream->Start());
  s_tls = std::make_unique<TlsMaterial>();
}

void DeployFixture::TearDownTestSuite() {
  s_upstream.reset();
  s_tls.reset();
}

void DeployFixture::SetUp() {
  ASSERT_TRUE(s_upstream && s_tls);
  ASSERT_TRUE(s_tls->Ok()) << s_tls->Error();
  Upstream().ClearFault();
  Upstream().ClearRequests();
}

std::string DeployFixture::UpstreamAddress() { return "127.0.0.1:" + std::to_string(Upstream().Port()); }

Placeholders DeployFixture::WithTls(Placeholders values) {
  values.insert(values.end(), {{"CERT", Tls().File("server.pem")}, {"KEY", Tls().File("server.key")}});
  return values;
}

std::vector<std::string> DeployFixture::Aimed(std::vector<std::string> args, const std::string& server, bool withCa) {
  std::vector<std::string> options = {"--server", server, "--security-context", kContext};
  if (withCa) options.insert(options.end(), {"--cacert", Tls().File("ca.pem")});
  // The options go right after the command, so `args` must not be empty: {"c", "x"} becomes c
  // --server S --security-context ctx-deploy --cacert F x.
  args.insert(args.begin() + 1, options.begin(), options.end());
  return args;
}

std::vector<std::string> DeployFixture::Direct(std::vector<std::string> args) {
  return Aimed(std::move(args), Upstream().Origin() + "/plm");
}

void DeployFixture::RequireProgram(const std::string& program) {
  // GTEST_SKIP returns from this function only; a test body that calls it must still return by
  // itself.
  if (!InstalledProgram(program)) GTEST_SKIP() << program << " is not installed (scripts/install-deps installs it)";
}

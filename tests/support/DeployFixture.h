// A fixture for tests that put a real proxy in front of a mock PLM server: the server (plain
// HTTP on loopback, answering uncompressed, so that what compresses is the proxy), a CA and a
// certificate for the proxy, and hvkweb's arguments aimed at either side.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MockPlmServer.h"
#include "RealProgram.h"
#include "TlsMaterial.h"

class DeployFixture : public testing::Test {
 protected:
  static constexpr const char* kContext = "ctx-deploy";

  // Starts the suite's server with `dataset`; a suite calls it from its SetUpTestSuite.
  static void StartUpstream(mockplm::Dataset dataset);
  static void TearDownTestSuite();
  void SetUp() override;

  static mockplm::MockPlmServer& Upstream() { return *s_upstream; }
  // "127.0.0.1:PORT" of the server, what the configurations' @UPSTREAM@ takes.
  static std::string UpstreamAddress();
  static const TlsMaterial& Tls() { return *s_tls; }
  // `values` and the certificate of a TLS proxy: @CERT@ and @KEY@.
  static Placeholders WithTls(Placeholders values);

  // `args` (a command first) aimed at `server` with the suite's context, and its CA unless
  // `withCa` is false (trust then comes from the environment only).
  static std::vector<std::string> Aimed(std::vector<std::string> args, const std::string& server, bool withCa = true);
  // `args` aimed at the server itself, past every proxy.
  static std::vector<std::string> Direct(std::vector<std::string> args);

  // Skips the test when `program` is not installed.
  static void RequireProgram(const std::string& program);

 private:
  static std::unique_ptr<mockplm::MockPlmServer> s_upstream;
  static std::unique_ptr<TlsMaterial> s_tls;
};

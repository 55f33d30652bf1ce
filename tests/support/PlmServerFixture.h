// A fixture with a mock PLM server for the test suite and the connection "PLM1" to it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MockPlmServer.h"
#include "QOROmxOHMap.h"

// The five connection parameters of a server, as the connection service holds them.
struct ConnectionParams {
  std::string protocol = "http";
  std::string serverName = "127.0.0.1";
  std::string port;
  std::string uri = "plm";
  std::string securityContext;

  QOROmxOHMap ToMap() const;
};

// Registers a connection to repository "PLM1" with status 0 (the one to use).
void RegisterPLM1(const ConnectionParams& params, int status = 0);
// Forgets every connection of the platform's connection service.
void ForgetConnections();

// The version graphs of the suite's server: g1 = p1 <- p2 <- p3, g2 = p4 <- p5.
mockplm::Dataset TwoChainDataset();

class PlmServerFixture : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  static mockplm::MockPlmServer& Server() { return *s_server; }
  // The POST requests that the server saw, in their order.
  static std::vector<mockplm::RecordedRequest> Posts();
  // The parameters of the connection to the suite's server.
  static ConnectionParams Params();

 private:
  static std::unique_ptr<mockplm::MockPlmServer> s_server;
};

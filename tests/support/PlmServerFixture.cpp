/*
 * Shares one mock server among the tests of a suite and resets what a test can leave behind.
 * SetUpTestSuite starts the server, SetUp clears it and registers the connection, and TearDown
 * drops the connections. Params and Posts read the running server, so they need s_server to be
 * set.
 */
#include "PlmServerFixture.h"

#include "QORIPLMCompConnectionService.h"
#include "QOROmxSR.h"
#include "QORPLMComponentServices.h"
#include "QORPLMConnectionKeys.h"
#include "QORPLMRepositoryName.h"

std::unique_ptr<mockplm::MockPlmServer> PlmServerFixture::s_server;

QOROmxOHMap ConnectionParams::ToMap() const {
  QOROmxOHMap map;
  (void)map.InsertItem(ENV_SERVERPROTOCOL, QORUnicodeString(protocol));
  (void)map.InsertItem(ENV_SERVERNAME, QORUnicodeString(serverName));
  (void)map.InsertItem(ENV_SERVERPORT, QORUnicodeString(port));
  (void)map.InsertItem(ENV_URI, QORUnicodeString(uri));
  (void)map.InsertItem(SECURITY_CONTEXT, QORUnicodeString(securityContext));
  return map;
}

namespace {
QOROmxSR<QORIPLMCompConnectionService> Service() {
  QOROmxSR<QORIPLMCompConnectionService> service;
  EXPECT_EQ(QORPLMComponentServices::GetConnectionService(service.put()), S_OK);
  return service;
}
}  // namespace

void RegisterPLM1(const ConnectionParams& params, int status) {
  const QOROmxOHMap map = params.ToMap();
  EXPECT_EQ(Service()->RegisterConnection(QORPLMRepositoryName("PLM1"), status, &map), S_OK);
}

void ForgetConnections() { (void)Service()->RemoveAllConnections(); }

// Each version names the one it follows: p2 names p1 with S1 and p3 names p2 with S2, while p1 and
// p4 name none and so begin their chains.
mockplm::Dataset TwoChainDataset() {
  mockplm::Dataset data;
  data.graphs.push_back({"g1", {{"p1", {}}, {"p2", {{"p1", "S1"}}}, {"p3", {{"p2", "S2"}}}}});
  data.graphs.push_back({"g2", {{"p4", {}}, {"p5", {{"p4", "S4"}}}}});
  return data;
}

void PlmServerFixture::SetUpTestSuite() {
  mockplm::Options options;
  options.securityContext = "ctx-test";
  options.dataset = TwoChainDataset();
  s_server = std::make_unique<mockplm::MockPlmServer>(options);
  ASSERT_TRUE(s_server->Start());
}

void PlmServerFixture::TearDownTestSuite() { s_server.reset(); }

void PlmServerFixture::SetUp() {
  // The server outlives a single test, so an earlier test's fault or recorded requests would
  // otherwise leak into this one's results.
  Server().ClearFault();
  Server().ClearRequests();
  RegisterPLM1(Params());
}

void PlmServerFixture::TearDown() { ForgetConnections(); }

std::vector<mockplm::RecordedRequest> PlmServerFixture::Posts() {
  std::vector<mockplm::RecordedRequest> posts;
  for (const mockplm::RecordedRequest& request : Server().Requests()) {
    if (request.method == "POST") posts.push_back(request);
  }
  return posts;
}

ConnectionParams PlmServerFixture::Params() {
  ConnectionParams params;
  // The port comes from the started server and the security context from its own options, so the
  // connection matches the server without repeating either value.
  params.port = std::to_string(s_server->Port());
  params.uri = "plm";
  params.securityContext = s_server->GetOptions().securityContext;
  return params;
}

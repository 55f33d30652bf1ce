// A long run through one web manager against the mock server on loopback: 10,000
// requests, each with its CSRF exchange, bounded to two minutes. One connection must carry
// them all, resident memory must stay flat once warm, and every answer must be right.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "PlmServerFixture.h"
#include "QORHttpSessionTesting.h"
#include "QORHvkWireFormat.h"
#include "QORIHvkWebManager.h"
#include "QOROmxAny.h"
#include "QOROmxJson.h"
#include "QOROmxSR.h"
#include "QOROmxUTF8String.h"
#include "Sanitizers.h"
#include "TestEnv.h"

namespace {

using Clock = std::chrono::steady_clock;

// Resident memory of this process in kB, from /proc.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// The ids of the versions of the one graph in an answer, after its vid.
std::vector<std::string> GraphIn(const QORUnicodeString& body) {
  QOROmxAny root, graphs, item, vid, versions;
  if (FAILED(QOROmxJson::parse(QOROmxUTF8String(body), root)) || FAILED(root.MapGetValue("graphs", graphs)) ||
      graphs.Size() != 1)
    return {};
  (void)graphs[1].MapGetValue("item", item);
  (void)item.MapGetValue("vid", vid);
  (void)graphs[1].MapGetValue("versions", versions);
  std::vector<std::string> ids{vid.ToText()};
  for (int v = 1; v <= versions.Size(); ++v) {
    QOROmxAny id;
    (void)versions[v].MapGetValue("id", id);
    ids.push_back(id.ToText());
  }
  return ids;
}

class SoakTest : public PlmServerFixture {
 protected:
  void SetUp() override {
    LoadHvkWebModule();
    PlmServerFixture::SetUp();
    // Count this session's connections from zero.
    QORHttpSessionTesting::ResetSession();
  }
  void TearDown() override {
    QORHttpSessionTesting::ResetSession();
    PlmServerFixture::TearDown();
  }
};

TEST_F(SoakTest, TenThousandRequestsOnOneConnection) {
  constexpr int kRequests = 10000;
  constexpr int kWarmUp = 1000;
  struct Ask {
    QORHvkWebResource request;
    std::vector<std::string> graph;
  };
  // Two requests in turn, so that an answer handed to the wrong request shows.
  Ask asks[2];
  QOROmxOHMap headers;
  (void)headers.InsertItem("Accept", "application/json");
  (void)headers.InsertItem("Content-Type", "application/json");
  const QORUnicodeString path(qorwire::VersionGraphRequestPath());
  ASSERT_EQ(asks[0].request.Initialize(path, "{ \"graphRequests\":[{\"id\": \"p2\"}] }", headers, true), S_OK);
  ASSERT_EQ(asks[1].request.Initialize(path, "{ \"graphRequests\":[{\"id\": \"p5\"}] }", headers, true), S_OK);
  asks[0].graph = {"g1", "p1", "p2", "p3"};
  asks[1].graph = {"g2", "p4", "p5"};

  const auto webManager = QOROmxSR<QORIHvkWebManager>::Adopt(QORIHvkWebManager::Get());
  ASSERT_TRUE(webManager);
  const long acceptedBefore = Server().ConnectionsAccepted();
  const Clock::time_point deadline = Clock::now() + std::chrono::minutes(2);
  long warmKb = 0;
  int done = 0;
  int wrong = 0;
  for (; done < kRequests && Clock::now() < deadline; ++done) {
    if (done == kWarmUp) warmKb = ResidentKb();
    const Ask& ask = asks[done % 2];
    QORHvkWebResponse response;
    QORUnicodeString code, status, content;
    const bool right = webManager->ExecuteRequest(ask.request, response) == S_OK &&
                       SUCCEEDED(response.GetData(code, status, content)) && code.Compare("200") == 2 &&
                       GraphIn(content) == ask.graph;
    if (!right && ++wrong <= 3) ADD_FAILURE() << "request " << done << " answered " << code.Str() << " " << content.Str();
    // The server records every request; that memory is the test's, not the client's.
    Server().ClearRequests();
  }
  const long endKb = ResidentKb();

  EXPECT_EQ(done, kRequests) << "the two minutes ran out";
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(QORHttpSessionTesting::ConnectionsOpened(), 1);
  EXPECT_EQ(Server().ConnectionsAccepted() - acceptedBefore, 1);
  // Sanitizers keep freed memory in quarantine, so only the plain build can tell.
  if (!kUnderSanitizer) {
    EXPECT_LT(endKb - warmKb, 1024) << "resident memory grew from " << warmKb << " kB to " << endKb << " kB";
  }
}

}  // namespace

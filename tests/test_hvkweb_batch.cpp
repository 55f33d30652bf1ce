// hvkweb's large questions: `versions` sends its ids in batches to one version service,
// halves a batch whose body the server refuses as too large (413), and `record` keeps one
// exchange. Each case runs the built program against a mock server of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include "BatchedPopulation.h"
#include "ExchangeLog.h"
#include "HvkwebFixture.h"
#include "HvkwebRun.h"
#include "MockPlmServer.h"
#include "QORHvkSimulatorFile.h"
#include "QORIHvkWebManager.h"
#include "TestEnv.h"

using testing::HasSubstr;

namespace {

// Ids of one width, so that no id is a part of another (the module leaves such an id out
// of a body that holds the other already).
std::string VersionId(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "v%06d", n);
  return text;
}

// Chains of `perGraph` versions each, `versions` in all: graph gK holds the versions from
// K * perGraph on, each the revision of the one before.
mockplm::Dataset ChainDataset(int versions, int perGraph) {
  mockplm::Dataset dataset;
  for (int first = 0; first < versions; first += perGraph) {
    mockplm::Graph graph{"g" + VersionId(first), {}};
    for (int n = first; n < std::min(versions, first + perGraph); ++n) {
      mockplm::Version version{VersionId(n), {}};
      if (n != first) version.ancestors.push_back({VersionId(n - 1), "Revision"});
      graph.versions.push_back(std::move(version));
    }
    dataset.graphs.push_back(std::move(graph));
  }
  return dataset;
}

std::string IdLines(int count) {
  std::string lines;
  for (int n = 0; n < count; ++n) lines += VersionId(n) + "\n";
  return lines;
}

// The lines of `text` that tell a resend: "hvkweb: the server refused a body of B bytes
// (413); resending its N ids as 2 requests of at most M ids".
int ResendLines(const std::string& text) {
  int count = 0;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t refused = line.find(" bytes (413); resending its ");
    const std::size_t halves = line.find(" ids as 2 requests of at most ");
    if (line.starts_with("hvkweb: the server refused a body of ") && refused != std::string::npos &&
        halves != std::string::npos && refused < halves && line.ends_with(" ids"))
      ++count;
  }
  return count;
}

class HvkwebBatchTest : public testing::Test {
 protected:
  // Starts a server with the chains of `versions` versions, refusing bodies longer than
  // `maxBodyBytes` (0: none).
  void StartServer(int versions, std::size_t maxBodyBytes = 0) {
    mockplm::Options options;
    options.dataset = ChainDataset(versions, 7);
    options.maxBodyBytes = maxBodyBytes;
    m_server = std::make_unique<mockplm::MockPlmServer>(options);
    ASSERT_TRUE(m_server->Start());
  }
  mockplm::MockPlmServer& Server() { return *m_server; }

  // `command`, aimed at the server, asking about the first `count` versions from a file.
  std::vector<std::string> Ask(std::vector<std::string> command, int count) {
    command.insert(command.begin() + 1,
                   {"--server", PlmUrl(*m_server), "--security-context", m_server->GetOptions().securityContext,
                    "--ids-from", m_dir.Write("ids.txt", IdLines(count))});
    return command;
  }
  int Posts() const {
    int posts = 0;
    for (const mockplm::RecordedRequest& request : m_server->Requests()) posts += request.method == "POST";
    return posts;
  }
  const TempDir& Dir() const { return m_dir; }

 private:
  TempDir m_dir;
  std::unique_ptr<mockplm::MockPlmServer> m_server;
};

TEST_F(HvkwebBatchTest, BatchesMakeTheSameAnswersAsOneRequest) {
  StartServer(25000);
  struct Case {
    const char* format;
  };
  for (const Case& c : {Case{"table"}, Case{"json"}, Case{"dot"}}) {
    SCOPED_TRACE(c.format);
    Server().ClearRequests();
    const ProcessResult whole = RunHvkweb(Ask({"versions", "--format", c.format, "--batch", "25000"}, 25000));
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(Posts(), 1);

    Server().ClearRequests();
    const ProcessResult batched = RunHvkweb(Ask({"versions", "--format", c.format, "--batch", "10000"}, 25000));
    ASSERT_EQ(batched.exitCode, 0) << batched.err;
    EXPECT_EQ(batched.err, "");
    EXPECT_EQ(batched.out, whole.out);
    ASSERT_EQ(Posts(), 3);
    // Each request carries the next ids but those that an earlier answer stored already: the
    // graphs from v009996 and from v019999 reach into the next batch.
    const std::vector<mockplm::RecordedRequest> requests = Server().Requests();
    std::vector<std::string> starts;
    for (const mockplm::RecordedRequest& request : requests)
      if (request.method == "POST") starts.push_back(request.body.substr(0, 36));
    EXPECT_EQ(starts, (std::vector<std::string>{R"({ "graphRequests":[{"id": "v000000"})",
                                                R"({ "graphRequests":[{"id": "v010003"})",
                                                R"({ "graphRequests":[{"id": "v020006"})"}));
    EXPECT_TRUE(requests.back().body.ends_with(R"({"id": "v024999"}] })"));
  }
}

TEST_F(HvkwebBatchTest, DefaultBatchIsTenThousandIds) {
  StartServer(25000);
  const ProcessResult run = RunHvkweb(Ask({"versions", "--format", "json"}, 25000));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Posts(), 3);
  // A graph split between two requests still answers all its versions: v009996..v010002.
  EXPECT_THAT(run.out, HasSubstr("\"v010001\": [\"v009996\", \"v009997\", \"v009998\", \"v009999\", "
                                 "\"v010000\", \"v010001\", \"v010002\"]"));
}

TEST_F(HvkwebBatchTest, RefusedBodiesAreHalvedUntilTheyPass) {
  // 18 bytes an id: 10,000 ids (180 KB) and 5,000 ids are refused, 2,500 ids pass.
  StartServer(25000, 50000);
  const ProcessResult run = RunHvkweb(Ask({"versions", "--format", "json", "--batch", "10000"}, 25000));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ResendLines(run.err), 2) << run.err;
  EXPECT_THAT(run.err, HasSubstr("resending its 10000 ids as 2 requests of at most 5000 ids"));
  EXPECT_THAT(run.err, HasSubstr("resending its 5000 ids as 2 requests of at most 2500 ids"));
  // The refused requests never reach the server's routes; every later batch is as small.
  EXPECT_EQ(Posts(), 10);
  for (const mockplm::RecordedRequest& request : Server().Requests()) {
    if (request.method != "POST") continue;
    EXPECT_LE(request.body.size(), 50000u);
  }

  StartServer(25000);
  const ProcessResult whole = RunHvkweb(Ask({"versions", "--format", "json", "--batch", "25000"}, 25000));
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  EXPECT_EQ(run.out, whole.out);
}

TEST_F(HvkwebBatchTest, RefusalOfOneIdFailsNamingTheBody) {
  // The body of one id has 39 bytes.
  StartServer(10, 30);
  const ProcessResult run = RunHvkweb(Ask({"versions", "--batch", "4"}, 3));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(ResendLines(run.err), 2) << run.err;
  EXPECT_THAT(run.err, HasSubstr("hvkweb: error: the version graphs could not be fetched: the server refused a "
                                 "body of 39 bytes (413), even for a request of one id (0x80004005)\n"));
  // Nothing was fetched: no table of failures.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Posts(), 0);
}

TEST_F(HvkwebBatchTest, OtherFailureStopsTheBatches) {
  StartServer(100);
  Server().SetFault(mockplm::Fault::ForcedStatus(500, R"({"message":"boom"})"));
  const ProcessResult run = RunHvkweb(Ask({"versions", "--format", "json", "--batch", "10"}, 100));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Posts(), 1);
  EXPECT_EQ(ResendLines(run.err), 0);
  EXPECT_THAT(run.err, HasSubstr("500"));
  EXPECT_THAT(run.out, testing::StartsWith("{\"populate\": \"0x80004005\""));
}

TEST_F(HvkwebBatchTest, BatchIsAWholeNumberOfAtLeastOne) {
  StartServer(10);
  for (const char* batch : {"0", "-3", "2.5", "many", ""}) {
    SCOPED_TRACE(batch);
    const ProcessResult run = RunHvkweb(Ask({"versions", "--batch", batch}, 3));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, testing::StartsWith("hvkweb versions: error: --batch"));
  }
  EXPECT_EQ(Posts(), 0);
}

TEST_F(HvkwebBatchTest, RecordSendsOneRequestAndSaysWhenItIsRefused) {
  StartServer(100);
  const std::string out = Dir().Path() + "/rec";
  const ProcessResult recorded = RunHvkweb(Ask({"record", "--out", out}, 100));
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
  EXPECT_EQ(Posts(), 1);

  // The simulator file answers the one body it holds, so a replay sends all ids at once.
  std::vector<std::string> replay = {
      "versions", "--format", "json", "--batch", "10", "--ids-from", Dir().Write("ids.txt", IdLines(100))};
  const ProcessResult replayed = RunHvkweb(replay, {{qorwire::kReplayInputVariable, "1"},
                                                    {qorwire::kReplayCreateVariable, "1"},
                                                    {qorwire::kReplayFolderVariable, out}});
  EXPECT_EQ(replayed.exitCode, 0) << replayed.err;
  EXPECT_THAT(replayed.out, testing::StartsWith("{\"populate\": \"0x00000000\""));
  EXPECT_EQ(Posts(), 1);

  StartServer(100, 1000);
  const std::string refusedOut = Dir().Path() + "/refused";
  const ProcessResult refused = RunHvkweb(Ask({"record", "--out", refusedOut}, 100));
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(ResendLines(refused.err), 0);
  EXPECT_THAT(refused.err, HasSubstr("the server refused a body of 1821 bytes (413) for all 100 ids in one "
                                     "request; record sends all ids in one request, so ask about fewer ids"));
  EXPECT_FALSE(std::filesystem::exists(qorwire::SimulatorFilePath(refusedOut)));
}

// In the program's own process: a request that fails before its POST leaves the log's last
// POST an earlier refusal, which must not pass for its own.
TEST(BatchedPopulation, ARequestThatMadeNoPostIsNoRefusal) {
  LoadHvkWebModule();
  mockplm::Options options;
  options.dataset = ChainDataset(10, 7);
  // Four ids make 93 bytes of body and are refused, two make 57 and pass.
  options.maxBodyBytes = 80;
  mockplm::MockPlmServer server(options);
  ASSERT_TRUE(server.Start());
  ConnectionParams params;
  params.port = std::to_string(server.Port());
  params.securityContext = options.securityContext;
  RegisterPLM1(params);

  const hvkweb::ExchangeLog log;
  std::ostringstream notes;
  hvkweb::BodyRefusal refusal;
  int requests = 0;
  hvkweb::VersionReport report;
  const std::vector<std::string> ids = {VersionId(0), VersionId(1), VersionId(2), VersionId(3)};
  const HRESULT made = hvkweb::QueryVersions(
      ids, report, [&](const std::vector<const std::string*>& unique, const hvkweb::PopulateRequest& request) {
        const auto serverGoneAfterTheFirst = [&](std::span<const std::string* const> batch) {
          if (++requests == 2) server.Stop();
          return request(batch);
        };
        return hvkweb::PopulateInBatches(unique, {4, true}, serverGoneAfterTheFirst, log, &notes, refusal);
      });
  QORHvkReleaseThreadWebManager();
  ForgetConnections();

  EXPECT_EQ(made, S_OK);
  EXPECT_EQ(report.populate, E_FAIL);
  EXPECT_EQ(requests, 2);
  EXPECT_EQ(refusal.bodyBytes, 0u);
  EXPECT_EQ(notes.str(),
            "hvkweb: the server refused a body of 93 bytes (413); resending its 4 ids as 2 requests of at most 2 "
            "ids\n");
}

}  // namespace

// hvkweb behind a real haproxy in HTTP mode, started with docs/deployment/haproxy.cfg: a large
// question (100,000 ids, in batches) gives the same answers as asked of the server directly.
#include <gtest/gtest.h>

#include "ChainDataset.h"
#include "DeployFixture.h"
#include "HvkwebRun.h"
#include "QORHvkWireFormat.h"
#include "RealProgram.h"
#include "TestEnv.h"

namespace {

constexpr std::size_t kIds = 100000;

class DeployHaproxyTest : public DeployFixture {
 protected:
  static void SetUpTestSuite() { StartUpstream(ChainDataset(kIds / 2, 2)); }
  void SetUp() override {
    DeployFixture::SetUp();
    RequireProgram("haproxy");
  }
};

TEST_F(DeployHaproxyTest, AHundredThousandIdsGiveTheDirectAnswers) {
  RealProgram haproxy("haproxy");
  const std::string config =
      haproxy.WriteConfig("haproxy.cfg", DeploymentFile("haproxy.cfg"), {{"UPSTREAM", UpstreamAddress()}});
  ASSERT_TRUE(haproxy.Start({"haproxy", "-f", config, "-db"})) << haproxy.Error();

  const TempDir dir;
  const std::vector<std::string> ids = VersionIds(Upstream().GetOptions().dataset);
  ASSERT_EQ(ids.size(), kIds);
  const std::string idsFile = dir.Write("ids.txt", IdLines(ids));
  const std::vector<std::string> question = {"versions", "--format", "json", "--ids-from", idsFile};

  const ProcessResult direct = RunHvkweb(Direct(question));
  ASSERT_EQ(direct.exitCode, 0) << direct.err;
  const ProcessResult through = RunHvkweb(Aimed(question, "http://" + haproxy.Listen() + "/plm"));
  ASSERT_EQ(through.exitCode, 0) << through.err << haproxy.Output();
  EXPECT_EQ(through.out.size(), direct.out.size());
  EXPECT_TRUE(through.out == direct.out);
  // Every id has its answer: none is reported missing.
  EXPECT_EQ(through.out.find("0x80070490"), std::string::npos);

  // haproxy logged each question: the default batch of 10,000 ids makes ten, none refused.
  const std::string log = haproxy.Output();
  int questions = 0;
  const std::string post = "\"POST /plm" + std::string(qorwire::kVersionGraphPath);
  for (std::size_t at = log.find(post); at != std::string::npos; at = log.find(post, at + 1)) ++questions;
  EXPECT_EQ(questions, 10) << log;
  EXPECT_EQ(log.find(" 403 "), std::string::npos) << log;
}

}  // namespace

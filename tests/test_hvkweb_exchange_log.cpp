// What hvkweb's exchange log keeps of each exchange, seen through the HTTP client against
// the suite's mock PLM server: no answer bodies unless kept, but the start of a refused one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ExchangeLog.h"
#include "PlmServerFixture.h"
#include "QORHttpClient.h"
#include "QORHttpSessionTesting.h"
#include "QORHvkWireFormat.h"

namespace {

class ExchangeLogTest : public PlmServerFixture {
 protected:
  void SetUp() override {
    PlmServerFixture::SetUp();
    QORHttpSessionTesting::ResetSession();
  }
  // One POST of `body` to the version-graph resource; its answer read whole.
  static void Post(const std::string& body) {
    QORHttpClient client(nullptr, 1, 1);
    const std::string url = Server().Origin() + "/plm" + qorwire::kVersionGraphPath;
    ASSERT_EQ(client.OpenRequest("POST", url.c_str(), QOR_INTERNET_FLAG_KEEP_CONNECTION, nullptr), 0);
    ASSERT_EQ(client.BeginSendRequest(0, body.size()), 0);
    ASSERT_EQ(client.SendRawData(body.data(), body.size()), 0);
    ASSERT_EQ(client.CloseRequest(), 0);
    QORUnicodeString answer;
    ASSERT_EQ(client.Download(answer), 0);
  }
};

TEST_F(ExchangeLogTest, KeepsTheStartOfARefusedAnswerOnly) {
  // Its message lies past the start that is kept.
  const std::string refusal = "{" + std::string(20 * 1024, ' ') + "\"message\":\"too many\"}";
  struct Case {
    const char* name;
    mockplm::Fault fault;
    hvkweb::ExchangeLog::Answers answers;
    std::string kept;
  };
  const Case cases[] = {
      {"a refusal, answers dropped", mockplm::Fault::ForcedStatus(500, refusal), hvkweb::ExchangeLog::Answers::kDropped,
       refusal.substr(0, hvkweb::ExchangeLog::kKeptRefusalBytes)},
      {"a refusal, answers kept", mockplm::Fault::ForcedStatus(500, refusal), hvkweb::ExchangeLog::Answers::kKept,
       refusal},
      {"an answer, dropped", mockplm::Fault::ForcedStatus(200, "{\"graphs\":[]}"),
       hvkweb::ExchangeLog::Answers::kDropped, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().SetFault(c.fault);
    const hvkweb::ExchangeLog log({}, c.answers);
    Post("{}");
    const std::vector<QORHttpExchange> exchanges = log.Exchanges();
    ASSERT_EQ(exchanges.size(), 1u);
    EXPECT_EQ(exchanges[0].responseBody, c.kept);
    EXPECT_TRUE(exchanges[0].sentHeaderLines.empty());
    EXPECT_TRUE(exchanges[0].receivedHeaderLines.empty());
  }
  // The words come from the whole answer, read while it was there.
  Server().SetFault(mockplm::Fault::ForcedStatus(500, refusal));
  const hvkweb::ExchangeLog log;
  Post("{}");
  EXPECT_THAT(log.DescribeLast(), testing::EndsWith(": \"too many\""));
}

}  // namespace

// A large answer goes from libcurl to the JSON parse in the one buffer it arrived in: the
// response record, the caller and the parser's text take it over, and an observer of the
// exchanges only looks at it. Any copy of it on the way would be a large allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "HeapFailure.h"
#include "QORHttpClient.h"
#include "QORHttpExchange.h"
#include "QORHvkWebResource.h"
#include "QORHvkWebResponse.h"
#include "QORHvkWireFormat.h"
#include "QORIHvkWebManager.h"
#include "QOROmxSR.h"
#include "QOROmxUTF8String.h"
#include "VersionServiceFixture.h"

namespace {

constexpr std::size_t kAnswerBytes = std::size_t{8} << 20;
// Half the answer: no other allocation of one exchange comes near it.
constexpr std::size_t kLarge = kAnswerBytes / 2;

class AnswerCopiesTest : public VersionServiceTest {
 protected:
  void TearDown() override {
    QORHttpClient::SetObserver(nullptr);
    Server().ClearFault();
    VersionServiceTest::TearDown();
  }
};

TEST_F(AnswerCopiesTest, TheAnswerReachesTheParserInTheBufferItArrivedIn) {
  struct Case {
    const char* name;
    // Null: no observer.
    QORHttpObserver observer;
  };
  // The largest answer observed: the CSRF answer is seen too.
  std::size_t observedBytes = 0;
  const Case cases[] = {
      {"no observer", nullptr},
      {"an observer of the sizes, as -v is",
       [&observedBytes](const QORHttpExchange& exchange) {
         observedBytes = std::max(observedBytes, exchange.responseBody.size());
       }},
  };
  Server().SetFault(mockplm::Fault::PaddedAnswer(static_cast<int>(kAnswerBytes)));
  QORHvkWebResource request;
  ASSERT_EQ(request.Initialize(QORUnicodeString(qorwire::VersionGraphRequestPath()),
                               QORUnicodeString(VersionGraphBody({"p1"})), QOROmxOHMap(), true),
            S_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QORHttpClient::SetObserver(c.observer);
    const auto manager = QOROmxSR<QORIHvkWebManager>::Adopt(QORIHvkWebManager::Get());
    ASSERT_TRUE(manager);
    const long before = HeapFailure::CountOfAtLeast(kLarge);
    QORHvkWebResponse response;
    ASSERT_EQ(manager->ExecuteRequest(request, response), S_OK);
    QORUnicodeString code, statusText, content;
    ASSERT_EQ(std::move(response).GetData(code, statusText, content), S_OK);
    const QOROmxUTF8String text(std::move(content));
    EXPECT_EQ(HeapFailure::CountOfAtLeast(kLarge) - before, 0);
    EXPECT_EQ(code.Str(), "200");
    EXPECT_EQ(text.size(), kAnswerBytes);
    EXPECT_TRUE(text.View().starts_with(R"({"graphs":[])"));
    EXPECT_GE(text.Spare(), QOROmxUTF8String::kParsePadding);
  }
  EXPECT_EQ(observedBytes, kAnswerBytes);
}

}  // namespace

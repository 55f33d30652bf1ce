// Simulator files written by the recorder, read back by the module's own replay: what
// was recorded is what the web manager answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "QORHttpExchange.h"
#include "QORHvkWireFormat.h"
#include "QORIHvkWebManager.h"
#include "QOROmxSR.h"
#include "Recorder.h"
#include "Replay.h"
#include "TestEnv.h"

namespace {

using namespace std::string_literals;
using hvkweb::RecordedExchange;
using hvkweb::Secret;
using qorwire::kInputContentKey;
using qorwire::kOutputCodeKey;
using qorwire::kOutputContentKey;

// The uneven blanks are deliberate test data: the request body has to come through recording and
// replay byte for byte, so tidying it on the way would show as a request that finds no answer.
constexpr const char* kRequest = R"({ "graphRequests":[{"id": "p1"}] })";

// Sends an exchange through the whole circle: SimulatorText makes the file's text, the file is put
// in a folder, and the web manager answers the same request from it.
class RecorderTest : public testing::Test {
 protected:
  // Runs once before the first test of the suite, as the tests that replay need the module's web
  // manager.
  static void SetUpTestSuite() { LoadHvkWebModule(); }

  // Writes the exchange and replays kRequest from it; false when the recorder refused.
  bool RecordAndReplay(const RecordedExchange& exchange, RecordedExchange& replayed, std::string& error) {
    std::string text;
    // A refusal returns before a file is written and leaves replayed as it was; error then holds
    // the reason.
    if (!hvkweb::SimulatorText(exchange, {}, text, error)) return false;
    WriteReplayFile(m_dir.Path() + "/sub", text);
    // A named local, so it lives until the method returns and spans the request below.
    const ScopedReplay replay(m_dir.Path() + "/sub");
    QORHvkWebResource request;
    // Sends the body that was recorded, since the replay compares it. The checks in here are
    // EXPECT because ASSERT needs a function returning void; a failed one is reported, but the
    // method goes on and still returns true.
    EXPECT_EQ(request.Initialize(QORUnicodeString(qorwire::VersionGraphRequestPath()), exchange.requestBody.c_str(),
                                 QOROmxOHMap(), true),
              S_OK);
    const auto manager = QOROmxSR<QORIHvkWebManager>::Adopt(QORIHvkWebManager::Get());
    QORHvkWebResponse response;
    EXPECT_EQ(manager->ExecuteRequest(request, response), S_OK);
    QORUnicodeString code, status, content;
    (void)response.GetData(code, status, content);
    // The request body is copied from the input, not read back, so comparing it would prove
    // nothing. Code, status text and content come from the response.
    replayed = {exchange.requestBody, code.Str(), status.Str(), content.Str()};
    return true;
  }

  // GoogleTest makes a new fixture object for each test, so tests do not share this folder, while
  // the cases within one test do.
  TempDir m_dir;
};

TEST_F(RecorderTest, FaithfulValuesReplayAsTheyWere) {
  // The last two cases cover empty values: a missing status text and a missing answer must come
  // back empty, not as an error.
  const RecordedExchange cases[] = {
      {kRequest, "200", "OK", R"({"graphs":[{"item":{"vid":"g1"},"versions":[{"id":"p1"}]}]})"},
      // An "=" inside a value survives: the replay removes only the first one.
      {kRequest, "500", "Internal Server Error", R"({"message":"a=b"})"},
      {kRequest, "404", "", "not JSON, but on one line"},
      {kRequest, "200", "OK", ""},
  };
  for (const RecordedExchange& c : cases) {
    SCOPED_TRACE(c.responseBody);
    RecordedExchange replayed;
    std::string error;
    ASSERT_TRUE(RecordAndReplay(c, replayed, error)) << error;
    EXPECT_EQ(replayed.code, c.code);
    EXPECT_EQ(replayed.statusText, c.statusText);
    EXPECT_EQ(replayed.responseBody, c.responseBody);
  }
}

TEST_F(RecorderTest, JsonThatSpansLinesIsMinified) {
  // Line feeds stand around and between the tokens, and one blank stands inside a string.
  // Minifying may drop the former but must keep "a b" as it is.
  const RecordedExchange exchange{kRequest, "200", "OK",
                                  " {\n  \"graphs\": [ ],\r\n  \"note\": \"a b\"\n}\n"};
  RecordedExchange replayed;
  std::string error;
  ASSERT_TRUE(RecordAndReplay(exchange, replayed, error)) << error;
  EXPECT_EQ(replayed.responseBody, R"({"graphs":[],"note":"a b"})");
}

TEST_F(RecorderTest, UnfaithfulValuesAreRefused) {
  struct Case {
    const char* name;
    RecordedExchange exchange;
    std::string why;
  };
  // The file holds a value on one line and finds it by its key name, so a line break, a NUL, outer
  // blanks or a key name inside a value would be read back as something else. An answer that is
  // JSON could be minified onto one line; "one\ntwo" is not JSON, so it is refused. The s suffix
  // makes a std::string, as two character pointers cannot be added.
  const Case cases[] = {
      {"request body with a line feed",
       {"{ \"a\":\n1 }", "200", "OK", "{}"},
       kInputContentKey + " value on one line: it holds a line break"s},
      // Minifying would change the bytes that the replay compares.
      {"request body with outer blanks",
       {" {} ", "200", "OK", "{}"},
       kInputContentKey + " value on one line: it begins or ends"s},
      {"status text naming a key", {kRequest, "200", kOutputCodeKey, "{}"}, "holds the key name "s + kOutputCodeKey},
      {"answer naming a key",
       {kRequest, "200", "OK", R"({"k":")"s + kInputContentKey + "\"}"},
       "holds the key name "s + kInputContentKey},
      {"answer not JSON, two lines",
       {kRequest, "200", "OK", "one\ntwo"},
       kOutputContentKey + " value on one line: it holds a line break"s},
      {"answer with a NUL", {kRequest, "200", "OK", std::string("{}\0{}", 5)}, "holds a line break or a NUL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    std::string error;
    EXPECT_FALSE(hvkweb::SimulatorText(c.exchange, {}, text, error));
    EXPECT_THAT(error, testing::HasSubstr(c.why));
  }
}

TEST_F(RecorderTest, SecretsNeverReachTheFile) {
  // The entry named "empty" must not block recording: the exchange at the end of the test is
  // accepted with the same list.
  const std::vector<Secret> secrets = {
      {"security context", "ctx-secret"}, {"CSRF token", "tok-123"}, {"empty", ""}};
  const RecordedExchange leaks[] = {
      {kRequest, "200", "OK", R"({"echo":"ctx-secret"})"},
      {kRequest, "200", "OK", R"({"csrf":"tok-123"})"},
  };
  for (const RecordedExchange& leak : leaks) {
    SCOPED_TRACE(leak.responseBody);
    std::string text;
    std::string error;
    EXPECT_FALSE(hvkweb::SimulatorText(leak, secrets, text, error));
    // The message has to say that nothing was recorded, so a user does not look for a file.
    EXPECT_THAT(error, testing::HasSubstr("nothing was recorded"));
  }
  std::string text;
  std::string error;
  EXPECT_TRUE(hvkweb::SimulatorText({kRequest, "200", "OK", "{}"}, secrets, text, error)) << error;
}

TEST_F(RecorderTest, SecretsAreFoundDecodedAndWithoutTheirQuotes) {
  const std::vector<Secret> secrets = {{"security context", "ctx-secret/1"},
                                       {"CSRF token", "tok-\u00fc"},
                                       {"value of a session cookie", "\"c00kie\""}};
  struct Case {
    const char* name;
    RecordedExchange exchange;
    const char* secret;
  };
  const Case leaks[] = {
      {"a dash and a slash escaped", {kRequest, "200", "OK", R"({"echo":"ctx\u002dsecret\/1"})"}, "security context"},
      {"a letter escaped", {kRequest, "200", "OK", R"({"t":"tok-\u00fc"})"}, "CSRF token"},
      {"a letter escaped in capitals", {kRequest, "200", "OK", R"({"t":"tok\u002D\u00FC"})"}, "CSRF token"},
      {"in a member name", {kRequest, "200", "OK", R"({"ctx-secret\/1":true})"}, "security context"},
      {"deep in arrays", {kRequest, "200", "OK", R"({"a":[[{"b":["ctx-secret\/1"]}]]})"}, "security context"},
      {"a quoted cookie without its quotes", {kRequest, "200", "OK", R"({"c":"c00kie"})"}, "value of a session cookie"},
      {"a quoted cookie escaped", {kRequest, "200", "OK", R"({"c":"\"c00kie\""})"}, "value of a session cookie"},
      {"in the request body", {R"({"graphRequests":[{"id":"ctx\u002dsecret/1"}]})", "200", "OK", "{}"},
       "security context"},
      {"pretty JSON, escaped", {kRequest, "200", "OK", "{\n  \"t\": \"tok-\\u00fc\"\n}"}, "CSRF token"},
  };
  for (const Case& c : leaks) {
    SCOPED_TRACE(c.name);
    std::string text;
    std::string error;
    EXPECT_FALSE(hvkweb::SimulatorText(c.exchange, secrets, text, error));
    EXPECT_THAT(error, testing::HasSubstr(std::string("holds the ") + c.secret));
    EXPECT_THAT(error, testing::HasSubstr("nothing was recorded"));
  }
  // Near misses are no secrets, and text that is no JSON is searched as it is.
  const RecordedExchange clean[] = {
      {kRequest, "200", "OK", R"({"echo":"ctx\u002dsecret\/2","c":"c00ki","t":"tok-u"})"},
      {kRequest, "200", "OK", R"(not json \u002d "c00ki")"},
  };
  for (const RecordedExchange& c : clean) {
    SCOPED_TRACE(c.responseBody);
    std::string text;
    std::string error;
    EXPECT_TRUE(hvkweb::SimulatorText(c, secrets, text, error)) << error;
  }
}

TEST(CsrfTokens, FoundInTheTokenAnswersOnly) {
  // The exchanges view their answers, as the log's do.
  const std::string tokenAnswer =
      std::string(R"({"success":true,"csrf":{"name":")") + qorwire::kCsrfTokenHeader + R"(","value":"tok-1"}})";
  std::vector<QORHttpExchange> exchanges(3);
  exchanges[0].url = std::string("http://127.0.0.1:1/plm") + qorwire::kCsrfPath;
  exchanges[0].responseBody = tokenAnswer;
  exchanges[1].url = std::string("http://127.0.0.1:1/plm") + qorwire::kCsrfPath;
  exchanges[1].responseBody = "not json";
  exchanges[2].url = std::string("http://127.0.0.1:1/plm") + qorwire::kVersionGraphPath;
  exchanges[2].responseBody = R"({"csrf":{"value":"not-a-token"}})";
  EXPECT_EQ(hvkweb::CsrfTokens(exchanges), std::vector<std::string>{"tok-1"});
}

}  // namespace

// `record` against a server that echoes the secrets of the session in other spellings: in
// JSON escapes, or a quoted cookie's value without its quotes. None reaches the file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "HvkwebFixture.h"
#include "QORHvkSimulatorFile.h"
#include "TestEnv.h"

using testing::HasSubstr;

namespace {

using HvkwebRecordSecretsTest = HvkwebFixture;

// `text` with each '-' written as the JSON escape \u002d and each '/' as \/.
std::string Escaped(const std::string& text) {
  std::string escaped;
  for (const char c : text)
    escaped += c == '-' ? std::string("\\u002d") : c == '/' ? std::string("\\/") : std::string(1, c);
  return escaped;
}

TEST_F(HvkwebRecordSecretsTest, EscapedOrUnquotedSecretsAreNotRecorded) {
  TempDir dir;
  const std::string login = "login-7f3a";
  const std::string cookies = dir.Write("cookies.txt", "127.0.0.1\tFALSE\t/\tFALSE\t0\tbrowser\t\"" + login + "\"\n");
  const std::string context = Params().securityContext;
  ASSERT_NE(context.find('-'), std::string::npos);
  struct Case {
    const char* name;
    std::string answer;
    const char* secret;
  };
  const Case cases[] = {
      {"the security context escaped", R"({"graphs":[],"seen":")" + Escaped(context) + R"("})", "security context"},
      {"the quoted login without its quotes", R"({"graphs":[],"seen":"as )" + login + R"( here"})",
       "value of a session cookie"},
      {"the quoted login escaped", R"({"graphs":[],"seen":")" + Escaped(login) + R"("})", "value of a session cookie"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().SetFault(mockplm::Fault::ForcedStatus(200, c.answer));
    const std::string out = dir.Path() + "/rec";
    const ProcessResult run = RunHvkweb(Live({"record", "--cookie-file", cookies, "--out", out, "p4"}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr(std::string("hvkweb: error: the JsonOutputContent value holds the ") + c.secret +
                                   "; nothing was recorded"));
    EXPECT_FALSE(std::filesystem::exists(qorwire::SimulatorFilePath(out)));
  }
  Server().ClearFault();
}

TEST_F(HvkwebRecordSecretsTest, AShortQuotedCookieIsNoSecret) {
  // "en" is two bytes once unquoted: a flag that nearly any answer holds, as a short cookie is.
  TempDir dir;
  const std::string cookies = dir.Write("cookies.txt", "127.0.0.1\tFALSE\t/\tFALSE\t0\tlang\t\"en\"\n");
  Server().SetFault(mockplm::Fault::ForcedStatus(200, R"({"graphs":[],"lang":"en"})"));
  const std::string out = dir.Path() + "/rec";
  const ProcessResult run = RunHvkweb(Live({"record", "--cookie-file", cookies, "--out", out, "p4"}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(qorwire::SimulatorFilePath(out)));
  Server().ClearFault();
}

}  // namespace

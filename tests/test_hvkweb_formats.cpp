// The outputs of `versions` for answers that a server could send: any text in an id.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <simdjson.h>

#include "VersionFormats.h"

namespace {

using hvkweb::Answer;
using hvkweb::IdAnswers;
using hvkweb::VersionReport;

// Texts that a JSON string must escape.
const std::vector<std::string> kAwkward = {"quote\"d",  "back\\slash", "line\nfeed",
                                           "tab\tcr\r", "bell\x07",    "caf\xc3\xa9"};

VersionReport AwkwardReport() {
  VersionReport report;
  report.populate = S_OK;
  for (const std::string& id : kAwkward) {
    IdAnswers answers;
    answers.id = id;
    answers.versions = {S_OK, {id, "plain"}};
    answers.firstVersionOfGraph = {S_OK, id};
    answers.isFirstVersion = {E_FAIL, false};
    report.ids.push_back(answers);
  }
  report.allFirstVersions = {S_OK, kAwkward};
  return report;
}

TEST(VersionFormats, JsonEscapesEveryTextAndReadsBack) {
  const std::string json = hvkweb::FormatVersionsJson(AwkwardReport());
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  ASSERT_EQ(parser.parse(json).get(root), simdjson::SUCCESS) << json;
  for (std::size_t i = 0; i < kAwkward.size(); ++i) {
    const std::string& id = kAwkward[i];
    SCOPED_TRACE(id);
    std::string_view text;
    ASSERT_EQ(root["firstVersionOfGraph"][id].get_string().get(text), simdjson::SUCCESS);
    EXPECT_EQ(text, id);
    ASSERT_EQ(root["versions"][id].at(0).get_string().get(text), simdjson::SUCCESS);
    EXPECT_EQ(text, id);
    ASSERT_EQ(root["allFirstVersions"].at(i).get_string().get(text), simdjson::SUCCESS);
    EXPECT_EQ(text, id);
    EXPECT_TRUE(root["isFirstVersion"][id].is_null());
    ASSERT_EQ(root["errors"]["IsFirstVersion:" + id].get_string().get(text), simdjson::SUCCESS);
    EXPECT_EQ(text, "0x80004005");
  }
  EXPECT_EQ(json.find('\n'), json.size() - 1) << "one line";
}

TEST(VersionFormats, DotQuotesIdsAndKeepsEachStatementOnOneLine) {
  const std::string dot = hvkweb::FormatVersionsDot(AwkwardReport());
  EXPECT_THAT(dot, testing::HasSubstr("    \"quote\\\"d\" [peripheries=2];\n"));
  EXPECT_THAT(dot, testing::HasSubstr("    \"back\\\\slash\" [peripheries=2];\n"));
  EXPECT_THAT(dot, testing::HasSubstr("    \"line feed\" [peripheries=2];\n"));
  EXPECT_THAT(dot, testing::HasSubstr("    \"plain\";\n"));
}

// An id no graph holds reads "not found"; other failures show their codes.
TEST(VersionFormats, TableShowsTheCodesOfFailedQueries) {
  VersionReport report;
  report.populate = E_FAIL;
  IdAnswers answers;
  answers.id = "p1";
  answers.versions.hr = static_cast<HRESULT>(0x80070490u);
  report.ids.push_back(answers);
  EXPECT_EQ(hvkweb::FormatVersionsTable(report),
            "populate: 0x80004005 (failed)\n"
            "\n"
            "ID  FIRST VERSION OF GRAPH  IS FIRST          VERSIONS\n"
            "p1  error 0x80004005        error 0x80004005  not found\n"
            "\n"
            "versions without ancestor: error 0x80004005\n");
}

}  // namespace

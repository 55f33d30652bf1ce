// The JSON that hvkweb prints is what docs/json-output.md says: the real output of the
// built program in its outcomes, and the examples of the document, against the JSON
// Schemas in docs/schema (checked with python3-jsonschema).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClosedPort.h"
#include "HvkwebFixture.h"
#include "TestEnv.h"

using testing::HasSubstr;

namespace {

const std::string kVersionsSchema = QOR_DOCS_DIR "/schema/versions.json";
const std::string kRequestSchema = QOR_DOCS_DIR "/schema/request.json";
const std::string kVersionLineSchema = QOR_DOCS_DIR "/schema/versions-line.json";
const std::string kVersionCsvSchema = QOR_DOCS_DIR "/schema/versions-csv.json";

// How the checker reads a document: one JSON text, JSON Lines or CSV records.
enum class Reading { kJson, kLines, kCsv };

// Runs the checker on `documents`; answers its exit code, its lines in `report`.
int CheckAgainst(const std::string& schema, const std::vector<std::string>& documents, std::string& report,
                 Reading reading = Reading::kJson) {
  std::vector<std::string> argv = {QOR_PYTHON3, QOR_SCHEMA_CHECKER};
  if (reading == Reading::kLines) argv.push_back("--lines");
  if (reading == Reading::kCsv) argv.push_back("--csv");
  argv.push_back(schema);
  argv.insert(argv.end(), documents.begin(), documents.end());
  const ProcessResult run = RunProgram(argv);
  report = run.out + run.err;
  return run.exitCode;
}

using HvkwebSchemaTest = HvkwebFixture;

TEST_F(HvkwebSchemaTest, EveryOutcomeMatchesItsSchema) {
  struct Case {
    const char* name;
    const std::string& schema;
    std::vector<std::string> args;
    mockplm::Fault fault;
    int exitCode;
  };
  const ClosedPort port;
  const std::string closed = port.Url("/plm");
  const Case cases[] = {
      {"versions answered", kVersionsSchema, Live({"versions", "--format", "json", "p2", "p5"}), {}, 0},
      {"versions of an unknown id", kVersionsSchema, Live({"versions", "--format", "json", "p4", "p9", "p4"}), {},
       0},
      {"versions refused", kVersionsSchema, Live({"versions", "--format", "json", "p2"}),
       mockplm::Fault::ForcedStatus(500, R"({"message":"boom"})"), 1},
      {"versions without a server", kVersionsSchema, {"versions", "--format", "json", "--server", closed, "p2"},
       {}, 1},
      {"request answered", kRequestSchema,
       Live({"request", "--csrf", "--format", "json", qorwire::kVersionGraphPath, VersionGraphBody({"p1"})}),
       {}, 0},
      {"request forbidden", kRequestSchema,
       Live({"request", "--format", "json", qorwire::kVersionGraphPath, "{}"}), {}, 0},
      {"request without a server", kRequestSchema,
       {"request", "--format", "json", "--server", closed, qorwire::kVersionGraphPath, "{}"}, {}, 1},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().SetFault(c.fault);
    const ProcessResult run = RunHvkweb(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    ASSERT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line: " << run.out;
    std::string report;
    EXPECT_EQ(CheckAgainst(c.schema, {dir.Write("output.json", run.out)}, report), 0) << report << run.out;
  }
}

// The lines and records follow the ids as asked, one for each, the repeats once.
TEST_F(HvkwebSchemaTest, LinesAndRecordsMatchTheirSchemas) {
  struct Case {
    const char* name;
    const char* format;
    const std::string& schema;
    Reading reading;
    mockplm::Fault fault;
    int exitCode;
    // The output's lines, without their ends; a CSV's header first.
    std::vector<std::string> lines;
  };
  const std::string header = "id,versions,firstVersionOfGraph,isFirstVersion,error";
  const Case cases[] = {
      {"jsonl answered", "jsonl", kVersionLineSchema, Reading::kLines, {}, 0,
       {R"({"id": "p5", "versions": ["p4", "p5"], "firstVersionOfGraph": "g2", "isFirstVersion": false, "error": null})",
        R"({"id": "p9", "versions": null, "firstVersionOfGraph": null, "isFirstVersion": null, "error": {"GetAllVersions": "0x80070490", "IsFirstVersion": "0x80070490", "GetFirstVersions": "0x80004005"}})",
        R"({"id": "p1", "versions": ["p1", "p2", "p3"], "firstVersionOfGraph": "g1", "isFirstVersion": true, "error": null})"}},
      {"csv answered", "csv", kVersionCsvSchema, Reading::kCsv, {}, 0,
       {header, "p5,p4 p5,g2,false,", "p9,,,,GetAllVersions=0x80070490 IsFirstVersion=0x80070490 GetFirstVersions=0x80004005",
        "p1,p1 p2 p3,g1,true,"}},
      {"jsonl refused", "jsonl", kVersionLineSchema, Reading::kLines,
       mockplm::Fault::ForcedStatus(500, R"({"message":"boom"})"), 1,
       {R"({"id": "p5", "versions": null, "firstVersionOfGraph": null, "isFirstVersion": null, "error": {"GetAllVersions": "0x80004005", "IsFirstVersion": "0x80004005", "GetFirstVersions": "0x80004005"}})",
        R"({"id": "p9", "versions": null, "firstVersionOfGraph": null, "isFirstVersion": null, "error": {"GetAllVersions": "0x80004005", "IsFirstVersion": "0x80004005", "GetFirstVersions": "0x80004005"}})",
        R"({"id": "p1", "versions": null, "firstVersionOfGraph": null, "isFirstVersion": null, "error": {"GetAllVersions": "0x80004005", "IsFirstVersion": "0x80004005", "GetFirstVersions": "0x80004005"}})"}},
      {"csv refused", "csv", kVersionCsvSchema, Reading::kCsv,
       mockplm::Fault::ForcedStatus(500, R"({"message":"boom"})"), 1,
       {header, "p5,,,,GetAllVersions=0x80004005 IsFirstVersion=0x80004005 GetFirstVersions=0x80004005",
        "p9,,,,GetAllVersions=0x80004005 IsFirstVersion=0x80004005 GetFirstVersions=0x80004005",
        "p1,,,,GetAllVersions=0x80004005 IsFirstVersion=0x80004005 GetFirstVersions=0x80004005"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().SetFault(c.fault);
    const ProcessResult run = RunHvkweb(Live({"versions", "--format", c.format, "p5", "p9", "p1", "p5"}));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    const std::string end = c.reading == Reading::kCsv ? "\r\n" : "\n";
    std::string expected;
    for (const std::string& line : c.lines) expected += line + end;
    EXPECT_EQ(run.out, expected);
    std::string report;
    EXPECT_EQ(CheckAgainst(c.schema, {dir.Write("output", run.out)}, report, c.reading), 0) << report << run.out;
  }
}

// Without this the test above could pass on a checker that accepts everything.
TEST_F(HvkwebSchemaTest, DocumentsThatBreakTheSchemaAreRefused) {
  struct Case {
    const char* name;
    const std::string& schema;
    std::string document;
    const char* why;
    Reading reading = Reading::kJson;
  };
  const Case cases[] = {
      {"a code as a number", kVersionsSchema,
       R"({"populate": 0, "versions": {}, "firstVersionOfGraph": {}, "isFirstVersion": {},)"
       R"( "allFirstVersions": [], "errors": {}})",
       "/populate"},
      {"a member missing", kVersionsSchema,
       R"({"populate": "0x00000000", "versions": {}, "firstVersionOfGraph": {}, "isFirstVersion": {},)"
       R"( "allFirstVersions": []})",
       "'errors' is a required property"},
      {"an error that succeeded", kVersionsSchema,
       R"({"populate": "0x00000000", "versions": {"p1": null}, "firstVersionOfGraph": {}, "isFirstVersion": {},)"
       R"( "allFirstVersions": [], "errors": {"GetAllVersions:p1": "0x00000000"}})",
       "/errors/GetAllVersions:p1"},
      {"a member more", kRequestSchema, R"({"result": "0x00000000", "code": "", "status": "", "body": "", "x": 1})",
       "Additional properties"},
      {"a line's error that is empty", kVersionLineSchema,
       "{\"id\": \"p1\", \"versions\": [\"p1\"], \"firstVersionOfGraph\": \"g1\", \"isFirstVersion\": true, "
       "\"error\": null}\n{\"id\": \"p2\", \"versions\": null, \"firstVersionOfGraph\": null, "
       "\"isFirstVersion\": null, \"error\": {}}\n",
       "broken.json:2: /error", Reading::kLines},
      {"a line without its id", kVersionLineSchema,
       "{\"versions\": null, \"firstVersionOfGraph\": null, \"isFirstVersion\": null, \"error\": null}\n",
       "'id' is a required property", Reading::kLines},
      {"a record's yes for true", kVersionCsvSchema,
       "id,versions,firstVersionOfGraph,isFirstVersion,error\r\np1,p1,g1,yes,\r\n", "/isFirstVersion",
       Reading::kCsv},
      {"a record's error without its code", kVersionCsvSchema,
       "id,versions,firstVersionOfGraph,isFirstVersion,error\r\np9,,,,GetAllVersions\r\n", "/error",
       Reading::kCsv},
      {"a column missing", kVersionCsvSchema, "id,versions,firstVersionOfGraph,isFirstVersion\r\np1,p1,g1,true\r\n",
       "'error' is a required property", Reading::kCsv},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string report;
    EXPECT_EQ(CheckAgainst(c.schema, {dir.Write("broken.json", c.document)}, report, c.reading), 1) << report;
    EXPECT_THAT(report, HasSubstr(c.why));
  }
}

// Each JSON block of the document, under its "<!-- schema: NAME -->" line.
struct Example {
  std::string schema;
  std::string json;
};

std::vector<Example> DocumentExamples(const std::string& markdown) {
  const std::string marker = "<!-- schema: ";
  const std::string open = "```json\n";
  std::vector<Example> examples;
  for (auto at = markdown.find(marker); at != std::string::npos; at = markdown.find(marker, at + 1)) {
    const auto nameEnd = markdown.find(" -->\n", at);
    const auto block = nameEnd + 5;
    if (nameEnd == std::string::npos || markdown.compare(block, open.size(), open) != 0) {
      ADD_FAILURE() << "no JSON block under " << markdown.substr(at, 40);
      continue;
    }
    const auto end = markdown.find("```", block + open.size());
    examples.push_back({markdown.substr(at + marker.size(), nameEnd - at - marker.size()),
                        markdown.substr(block + open.size(), end - block - open.size())});
  }
  return examples;
}

TEST(HvkwebJsonDocument, ExamplesMatchTheirSchemas) {
  const std::vector<Example> examples = DocumentExamples(ReadFile(QOR_DOCS_DIR "/json-output.md"));
  ASSERT_FALSE(examples.empty());
  TempDir dir;
  for (std::size_t i = 0; i < examples.size(); ++i) {
    SCOPED_TRACE(examples[i].json);
    std::string report;
    EXPECT_EQ(CheckAgainst(QOR_DOCS_DIR "/schema/" + examples[i].schema,
                           {dir.Write("example.json", examples[i].json)}, report),
              0)
        << report;
  }
}

}  // namespace

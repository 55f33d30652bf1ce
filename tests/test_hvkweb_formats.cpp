// The outputs of `versions` for answers that a server could send: any text in an id.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <simdjson.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <streambuf>

#include "AncestorLinks.h"
#include "DotToSvg.h"
#include "Errors.h"
#include "JsonText.h"
#include "TerminalText.h"
#include "VersionFormats.h"

namespace hvkweb {

// Builds VersionReport values by hand and checks the JSON, DOT and table text made from them, with
// no server involved. The awkward report feeds the JSON, stream and DOT tests with ids that need
// escaping; other tests fill in just the answers they need. Texts made whole by the Format
// functions also serve as the expected output of WriteVersions. Further tests cover the helpers
// beside them: reading ancestor links from an answer, drawing DOT as SVG within bounds, and
// escaping text for a terminal. The printer here stands in the namespace of AncestorLink because
// GoogleTest finds it by argument-dependent lookup when a comparison of links fails.
void PrintTo(const AncestorLink& link, std::ostream* out) {
  *out << link.ancestor << " -> " << link.version << " (" << link.semantic << ")";
}

}  // namespace hvkweb

namespace {

using hvkweb::AncestorLink;
using hvkweb::Answer;
using hvkweb::IdAnswers;
using hvkweb::VersionReport;

// Texts that a JSON string must escape.
const std::vector<std::string> kAwkward = {"quote\"d",  "back\\slash", "line\nfeed",
                                           "tab\tcr\r", "bell\x07",    "caf\xc3\xa9"};

// Each awkward text serves as id, version and graph name at once, so one report puts it in every
// place where a writer must escape: as a key, in a list and as a single value.
VersionReport AwkwardReport() {
  VersionReport report;
  report.populate = S_OK;
  for (const std::string& id : kAwkward) {
    IdAnswers answers;
    answers.id = id;
    // "plain" is a version that allFirstVersions does not list, so the DOT test can tell a marked
    // node from an unmarked one.
    answers.versions = {S_OK, {id, "plain"}};
    answers.firstVersionOfGraph = {S_OK, id};
    // This query fails on purpose: the JSON must then hold null for the id and an entry under
    // "errors".
    answers.isFirstVersion = {E_FAIL, false};
    report.ids.push_back(answers);
  }
  report.allFirstVersions = {S_OK, kAwkward};
  return report;
}

// Reading the output back with a separate parser shows that it is valid JSON and that each text
// survives unchanged, whichever escapes the writer chose.
TEST(VersionFormats, JsonEscapesEveryTextAndReadsBack) {
  const std::string json = hvkweb::FormatVersionsJson(AwkwardReport());
  simdjson::dom::parser parser;
  // The element and the string views taken from it point into memory that the parser owns, so the
  // parser must outlive them and must not parse again while they are in use.
  simdjson::dom::element root;
  ASSERT_EQ(parser.parse(json).get(root), simdjson::SUCCESS) << json;
  for (std::size_t i = 0; i < kAwkward.size(); ++i) {
    const std::string& id = kAwkward[i];
    SCOPED_TRACE(id);
    std::string_view text;
    // These lookups are ASSERTs because `text` is reused: after a failed lookup it would still
    // hold the text of the one before, and the next EXPECT could pass wrongly.
    ASSERT_EQ(root["firstVersionOfGraph"][id].get_string().get(text), simdjson::SUCCESS);
    EXPECT_EQ(text, id);
    ASSERT_EQ(root["versions"][id].at(0).get_string().get(text), simdjson::SUCCESS);
    EXPECT_EQ(text, id);
    ASSERT_EQ(root["allFirstVersions"].at(i).get_string().get(text), simdjson::SUCCESS);
    EXPECT_EQ(text, id);
    EXPECT_TRUE(root["isFirstVersion"][id].is_null());
    // An error's key is the query name, a colon and the raw id; its value is the code in
    // hexadecimal, here that of E_FAIL.
    ASSERT_EQ(root["errors"]["IsFirstVersion:" + id].get_string().get(text), simdjson::SUCCESS);
    EXPECT_EQ(text, "0x80004005");
  }
  // The first line feed must be the last character, so the one inside "line\nfeed" cannot have
  // been written raw.
  EXPECT_EQ(json.find('\n'), json.size() - 1) << "one line";
}

// The document that the JSON output describes, as one nlohmann value.
hvkweb::Json JsonValue(const VersionReport& report) {
  using hvkweb::Json;
  // Going through a vector makes an empty list the array [], not null, which stands for a failed
  // query.
  const auto texts = [](const hvkweb::TextList& list) { return Json(std::vector<std::string>(list.begin(), list.end())); };
  // A default Json value is null; starting from object() makes a report without ids give {} here.
  Json versions = Json::object();
  Json first = Json::object();
  Json isFirst = Json::object();
  for (const IdAnswers& a : report.ids) {
    versions[a.id] = a.versions.Ok() ? texts(a.versions.value) : Json(nullptr);
    first[a.id] = a.firstVersionOfGraph.Ok() ? Json(a.firstVersionOfGraph.value) : Json(nullptr);
    isFirst[a.id] = a.isFirstVersion.Ok() ? Json(a.isFirstVersion.value) : Json(nullptr);
  }
  Json errors = Json::object();
  // FailedQueries names the queries in the same form as the "errors" keys, so they are used as
  // they come.
  for (const auto& [query, hr] : hvkweb::FailedQueries(report)) errors[query] = hvkweb::HexCode(hr);
  const auto& all = report.allFirstVersions;
  Json json = Json::object();
  json["populate"] = hvkweb::HexCode(report.populate);
  json["versions"] = std::move(versions);
  json["firstVersionOfGraph"] = std::move(first);
  json["isFirstVersion"] = std::move(isFirst);
  json["allFirstVersions"] = all.Ok() ? texts(all.value) : Json(nullptr);
  json["errors"] = std::move(errors);
  return json;
}

// Leaves the ancestors empty, which the JSON comparison does not look at. The arguments are taken
// by value and moved into the report.
VersionReport OneIdReport(HRESULT populate, IdAnswers answers, hvkweb::Answer<hvkweb::TextList> allFirstVersions) {
  VersionReport report;
  report.populate = populate;
  report.ids.push_back(std::move(answers));
  report.allFirstVersions = std::move(allFirstVersions);
  return report;
}

// The JSON is written in pieces; it spells what JsonLine writes of the same value.
TEST(VersionFormats, JsonIsWhatJsonLineWritesOfTheSameValue) {
  struct Case {
    const char* name;
    VersionReport report;
  };
  // The bytes that are not UTF-8 stand in a key, a list and a single value: a byte that begins
  // nothing, an overlong slash, a sequence cut short and a surrogate. Both writers must replace
  // them alike, since the comparison is of the whole text. The empty list that succeeded must
  // differ from a failed query.
  const Case cases[] = {
      {"texts to escape", AwkwardReport()},
      {"failed queries", OneIdReport(E_FAIL, {"p1", {E_NOTFOUND, {}}, {}, {}}, {})},
      {"bytes that are not UTF-8",
       OneIdReport(S_OK, {"p\xff", {S_OK, {"v\xc0\xaf", "\xe2\x82", ""}}, {S_OK, "g\xed\xa0\x80"}, {S_OK, true}},
                   {S_OK, {}})},
      {"no ids", VersionReport{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // FormatVersionsJson ends its document with a line feed that JsonLine leaves off, so it is
    // added here.
    EXPECT_EQ(hvkweb::FormatVersionsJson(c.report), hvkweb::JsonLine(JsonValue(c.report)) + "\n");
  }
}

// Thousands of ids: the outputs go out through several fills of the writer's buffer.
TEST(VersionFormats, WrittenToAStreamTheyAreTheTextsMadeWhole) {
  VersionReport report = AwkwardReport();
  // Four ids in a row share a graph: i = 4 to 7 all give g1. Every seventh id ends in an escape
  // character and every eleventh has no known graph, so escaping and the failed case also occur
  // far into the output, where a piece may end.
  for (int i = 0; i < 3000; ++i) {
    IdAnswers answers;
    answers.id = "p" + std::to_string(i) + (i % 7 == 0 ? "\x1b" : "");
    answers.versions = {S_OK, {"g" + std::to_string(i / 4) + "v1", answers.id, "g" + std::to_string(i / 4) + "v3"}};
    answers.firstVersionOfGraph = {i % 11 == 0 ? E_FAIL : S_OK, "g" + std::to_string(i / 4)};
    answers.isFirstVersion = {S_OK, i % 3 == 0};
    report.ids.push_back(answers);
  }
  struct Case {
    hvkweb::VersionFormat format;
    std::string whole;
  };
  const Case cases[] = {
      {hvkweb::VersionFormat::kTable, hvkweb::FormatVersionsTable(report)},
      {hvkweb::VersionFormat::kJson, hvkweb::FormatVersionsJson(report)},
      {hvkweb::VersionFormat::kDot, hvkweb::FormatVersionsDot(report)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    std::ostringstream stream;
    std::string error;
    ASSERT_TRUE(hvkweb::WriteVersions(report, c.format, stream, error)) << error;
    // 1 << 17 is 131,072 bytes. A report that shrank below this could fit in too few fills for the
    // test to show that the pieces join up.
    EXPECT_GT(c.whole.size(), std::size_t{1} << 17);
    EXPECT_EQ(stream.str(), c.whole);
  }
}

// A stream that takes nothing, as a full disk does.
class FullStreamBuffer : public std::streambuf {
 protected:
  // Both overrides are needed: with no put area, a single character reaches overflow and a block
  // reaches xsputn. If one of them were left to the base class, the class would no longer decide
  // for itself how that path fails.
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(VersionFormats, AnOutputThatCannotBeWrittenFails) {
  const VersionReport report = AwkwardReport();
  for (const auto format : {hvkweb::VersionFormat::kTable, hvkweb::VersionFormat::kJson, hvkweb::VersionFormat::kDot}) {
    SCOPED_TRACE(static_cast<int>(format));
    // Each format gets a new stream, because a failed write leaves its error bits set and the next
    // format would fail without trying. The buffer is declared first so that it outlives the
    // stream using it.
    FullStreamBuffer full;
    std::ostream stream(&full);
    std::string error;
    EXPECT_FALSE(hvkweb::WriteVersions(report, format, stream, error));
    EXPECT_EQ(error, "cannot write the output");
  }
}

// Ids of one graph share its cluster wherever they stand; each id of an unknown graph has
// one of its own; a version is drawn once in its cluster.
TEST(VersionFormats, DotGathersTheIdsOfAGraphInOneCluster) {
  VersionReport report;
  // Leaves isFirstVersion at its default. The order of the calls is the order of the ids in the
  // report, which the cluster numbers below depend on.
  const auto add = [&report](std::string id, hvkweb::Answer<hvkweb::TextList> versions,
                             hvkweb::Answer<std::string> graph) {
    IdAnswers answers;
    answers.id = std::move(id);
    answers.versions = std::move(versions);
    answers.firstVersionOfGraph = std::move(graph);
    report.ids.push_back(std::move(answers));
  };
  // b1 stands between a2 and a1 so that a1 must go back to a cluster already begun. Clusters are
  // numbered by first appearance: ga is 1, gb is 2. Within ga the order comes from a2's list, a1
  // then a2; the reversed list of a1 adds nothing, and a3, whose own versions failed, still joins
  // by its graph.
  add("a2", {S_OK, {"a1", "a2"}}, {S_OK, "ga"});
  add("b1", {S_OK, {"b1"}}, {S_OK, "gb"});
  add("a1", {S_OK, {"a2", "a1"}}, {S_OK, "ga"});
  add("a3", {E_FAIL, {}}, {S_OK, "ga"});
  // With the graph unknown, u1 and u3 get clusters 3 and 4 from their versions. u2 has neither
  // graph nor versions, so it takes no cluster number and is drawn dashed after the clusters.
  add("u1", {S_OK, {"u1", "u0"}}, {E_FAIL, ""});
  add("u2", {E_FAIL, {}}, {E_FAIL, ""});
  add("u3", {S_OK, {"u3"}}, {E_FAIL, ""});
  // A first version can be known in two ways, and both must give the double border: b1 (index 1)
  // by its own answer, a1 by the list of all first versions.
  report.ids[1].isFirstVersion = {S_OK, true};
  report.allFirstVersions = {S_OK, {"a1"}};
  // Only the end of the text is compared, so the header lines may change without breaking this
  // test.
  EXPECT_THAT(hvkweb::FormatVersionsDot(report),
              testing::EndsWith("  subgraph cluster_1 {\n"
                                "    label=\"graph ga\";\n"
                                "    \"a1\" [peripheries=2];\n"
                                "    \"a2\";\n"
                                "    \"a3\";\n"
                                "  }\n"
                                "  subgraph cluster_2 {\n"
                                "    label=\"graph gb\";\n"
                                "    \"b1\" [peripheries=2];\n"
                                "  }\n"
                                "  subgraph cluster_3 {\n"
                                "    label=\"graph (unknown)\";\n"
                                "    \"u1\";\n"
                                "    \"u0\";\n"
                                "  }\n"
                                "  subgraph cluster_4 {\n"
                                "    label=\"graph (unknown)\";\n"
                                "    \"u3\";\n"
                                "  }\n"
                                "  \"u2\" [style=dashed];\n"
                                "}\n"));
}

TEST(VersionFormats, DotQuotesIdsAndKeepsEachStatementOnOneLine) {
  const std::string dot = hvkweb::FormatVersionsDot(AwkwardReport());
  // The expected text holds a backslash before the inner quote, which would otherwise end the DOT
  // string early.
  EXPECT_THAT(dot, testing::HasSubstr("    \"quote\\\"d\" [peripheries=2];\n"));
  EXPECT_THAT(dot, testing::HasSubstr("    \"back\\\\slash\" [peripheries=2];\n"));
  // A line feed becomes a blank, not an escape, which keeps the statement on one line.
  EXPECT_THAT(dot, testing::HasSubstr("    \"line feed\" [peripheries=2];\n"));
  EXPECT_THAT(dot, testing::HasSubstr("    \"plain\";\n"));
}

TEST(VersionFormats, DotWritesOutHidingControlsOnly) {
  struct Case {
    const char* name;
    std::string id;
    std::string quoted;
  };
  const Case cases[] = {
      {"right-to-left override", "a\u202Eb", R"("a\\u202eb")"},
      {"first strong isolate", "\u2068x", R"("\\u2068x")"},
      {"arabic letter mark", "x\u061C", R"("x\\u061c")"},
      {"right-to-left mark", "\u200F", R"("\\u200f")"},
      {"a C1 control", "n\u0085l", R"("n\\u0085l")"},
      // Printable text beside them stays as it is.
      {"letters", "caf\u00e9 \u05d0 \u2067?", "\"caf\u00e9 \u05d0 \\\\u2067?\""},
      {"a byte that is not UTF-8", "x\x85", "\"x\x85\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VersionReport report;
    IdAnswers answers;
    answers.id = c.id;
    report.ids.push_back(answers);
    // An id without answers is drawn as a dashed node outside the clusters, so its statement is
    // indented by two blanks. Matching from the line feed to the next checks the whole line.
    EXPECT_THAT(hvkweb::FormatVersionsDot(report), testing::HasSubstr("\n  " + c.quoted + " [style=dashed];\n"));
  }
}

TEST(VersionFormats, DotDrawsTheEdgesOfDrawnVersionsOnly) {
  VersionReport report;
  IdAnswers answers;
  answers.id = "p2";
  answers.versions = {S_OK, {"p1", "p2"}};
  answers.firstVersionOfGraph = {S_OK, "g1"};
  report.ids.push_back(answers);
  // The version end of a link decides. p0 is no listed version, yet its edge is drawn because p1
  // is; "elsewhere" is not drawn, so its link goes although p1 is. An empty semantic gives an edge
  // without a label.
  report.ancestors = {{"p1", "p2", ""}, {"p0", "p1", "quote\"d"}, {"p1", "elsewhere", "Revision"}};
  const std::string dot = hvkweb::FormatVersionsDot(report);
  EXPECT_THAT(dot, testing::HasSubstr("\n  \"p1\" -> \"p2\";\n"));
  EXPECT_THAT(dot, testing::HasSubstr("\n  \"p0\" -> \"p1\" [label=\"quote\\\"d\"];\n"));
  EXPECT_THAT(dot, testing::Not(testing::HasSubstr("elsewhere")));
}

TEST(AncestorLinks, ReadsTheAncestorsOfEachVersionAndSkipsOtherShapes) {
  struct Case {
    const char* name;
    std::string answer;
    std::vector<AncestorLink> links;
  };
  // Links come in the order of the answer, and an ancestor may belong to another graph, as a2 does
  // for b2. In the fourth text only the ancestor a1 counts: one entry has no id, one has a number
  // as id, one version has no id, and one has an object where the list should be. JSON cut short
  // gives no links at all, even after a readable beginning.
  const Case cases[] = {
      {"two graphs",
       R"({"graphs":[{"versions":[{"id":"a1"},{"id":"a2","ancestors":[{"id":"a1","semantic":"Revision"}]}]},)"
       R"({"versions":[{"id":"b2","ancestors":[{"id":"b1","semantic":"Duplicate"},{"id":"a2","semantic":"Copy"}]}]}]})",
       {{"a1", "a2", "Revision"}, {"b1", "b2", "Duplicate"}, {"a2", "b2", "Copy"}}},
      {"a graph listed twice",
       R"({"graphs":[{"versions":[{"id":"a2","ancestors":[{"id":"a1","semantic":"R"}]}]},)"
       R"({"versions":[{"id":"a2","ancestors":[{"id":"a1","semantic":"R"}]}]}]})",
       {{"a1", "a2", "R"}}},
      {"no semantic, no ids",
       R"({"graphs":[{"versions":[{"id":"a2","ancestors":[{"id":"a1"},{"semantic":"R"},{"id":7}]},)"
       R"({"ancestors":[{"id":"a0"}]},{"id":"a3","ancestors":{"id":"a2"}}]}]})",
       {{"a1", "a2", ""}}},
      {"no graphs", R"({"graphs":{}})", {}},
      {"not JSON", R"({"graphs":[{"versions":[{"id":"a2","ancestors":[{"id":"a1")", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The order of the links is compared too, not only which ones there are.
    EXPECT_THAT(hvkweb::AncestorLinks(c.answer), testing::ElementsAreArray(c.links));
  }
}

TEST(DotToSvg, DrawsAGraphAndTellsWhyItCannot) {
  std::string svg;
  std::string error;
  ASSERT_TRUE(hvkweb::DotToSvg("digraph { \"a\" -> \"b\"; }", svg, error)) << error;
  EXPECT_THAT(svg, testing::HasSubstr(">a</text>"));
  EXPECT_EQ(error, "");

  // Emptied first, so that the check for an empty `svg` below shows that the failed call wrote
  // nothing.
  svg.clear();
  EXPECT_FALSE(hvkweb::DotToSvg("digraph { a -> ; }", svg, error));
  EXPECT_THAT(error, testing::StartsWith("Graphviz could not read the graph: "));
  // The parser's own words must be passed on, not just the fact that it failed.
  EXPECT_THAT(error, testing::HasSubstr("syntax error"));
  EXPECT_EQ(svg, "");
}

// A graph that the "dot" layout takes minutes over, though it is well within the bound on
// its size: one cluster of `versions` versions, each with three labelled ancestors.
std::string TangledDot(int versions) {
  std::string dot = "digraph {\n  subgraph cluster_1 {\n";
  for (int i = 0; i < versions; ++i) dot += "    v" + std::to_string(i) + ";\n";
  dot += "  }\n";
  // Starts at 1 because the remainders below divide by i.
  for (int i = 1; i < versions; ++i) {
    // Each ancestor is a number below i, so the edges form no cycle; for i = 10 they are 0, 7 and
    // 5. With 1,000 versions this gives 2,997 edges.
    for (const int ancestor : {(i * 7919) % i, (i * 31 + 7) % i, i / 2})
      dot += "  v" + std::to_string(ancestor) + " -> v" + std::to_string(i) + " [label=\"Revision\"];\n";
  }
  return dot + "}\n";
}

TEST(DotToSvg, DrawsWithinItsBoundsOnly) {
  struct Case {
    const char* name;
    std::string dot;
    hvkweb::GraphLimits limits;
    std::string error;
  };
  // The limits are the size and then the seconds, where 0 means no time bound. The one size
  // applies to nodes and edges separately: two nodes with three edges are refused at 2. The
  // tangled graph has 1,000 nodes and 2,997 edges, so it passes the size of 5,000 and only the
  // clock can stop it.
  const Case cases[] = {
      {"within its size, no bound on time", "digraph { \"a\" -> \"b\"; }", {10, 0}, ""},
      {"more nodes", "digraph { a; b; c; }", {2, 0},
       "the graph has 3 nodes and 0 edges, more than --max-nodes 2 lets SVG draw; give a larger --max-nodes, "
       "or take --format dot for large graphs"},
      {"more edges", "digraph { a -> b; b -> a; a -> a; }", {2, 0}, "the graph has 2 nodes and 3 edges"},
      {"a layout longer than its time", TangledDot(1000), {5000, 0.5},
       "drawing the graph took longer than --max-time 0.5 seconds; give more time, or take --format dot"},
      {"within both bounds, drawn in a child", "digraph { a -> b; }", {10, 60}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string svg;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const bool drawn = hvkweb::DotToSvg(c.dot, c.limits, svg, error);
    // Far above the half second allowed, so a slow machine passes, but a layout that runs on to
    // its end does not.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // An empty expected error means that the graph must be drawn.
    EXPECT_EQ(drawn, c.error.empty()) << error;
    if (c.error.empty()) {
      EXPECT_THAT(svg, testing::HasSubstr("</svg>"));
      continue;
    }
    // Comparing only the beginning lets a case give just the part of the message it is about.
    EXPECT_THAT(error, testing::StartsWith(c.error));
    EXPECT_EQ(svg, "");
  }
}

// A failed cell says why in words: an id that the answer did not hold reads "not found",
// whatever code each query gave; a code without a word shows as it is.
TEST(VersionFormats, TableSaysInWordsWhyAQueryFailed) {
  const IdAnswers held = {"p4", {S_OK, {"p4"}}, {S_OK, "g2"}, {S_OK, true}};
  struct Case {
    const char* name;
    VersionReport report;
    std::string table;
  };
  // The same E_FAIL codes read differently by context. With a population that succeeded, an id
  // whose queries all fail was not in the answer: "not found", and the list of first versions is
  // "none". With a failed population they read "no answer from the server". As p4's versions are
  // known in the third case, its other codes keep their own meaning. The cast there is needed
  // because 0x80001234u does not fit a signed HRESULT and braces forbid narrowing.
  const Case cases[] = {
      {"an unknown id beside a known one",
       {S_OK, {held, {"p9", {E_NOTFOUND, {}}, {E_FAIL, {}}, {E_NOTFOUND, false}}}, {S_OK, {"p4"}}, {}},
       "ID  FIRST VERSION OF GRAPH  IS FIRST   VERSIONS\n"
       "p4  g2                      yes        p4\n"
       "p9  not found               not found  not found\n"
       "\n"
       "versions without ancestor: p4\n"},
      // The answer held no graph, so the service holds nothing and every query fails alike.
      {"an unknown id alone",
       {S_OK, {{"p9", {E_FAIL, {}}, {E_FAIL, {}}, {E_FAIL, false}}}, {E_FAIL, {}}, {}},
       "ID  FIRST VERSION OF GRAPH  IS FIRST   VERSIONS\n"
       "p9  not found               not found  not found\n"
       "\n"
       "versions without ancestor: none\n"},
      {"other failures of a held id",
       {S_OK,
        {{"p4", {S_OK, {"p4"}}, {E_OUTOFMEMORY, {}}, {static_cast<HRESULT>(0x80001234u), false}}},
        {E_INVALIDARG, {}},
        {}},
       "ID  FIRST VERSION OF GRAPH  IS FIRST          VERSIONS\n"
       "p4  out of memory           error 0x80001234  p4\n"
       "\n"
       "versions without ancestor: invalid argument\n"},
      {"a failed population",
       {E_FAIL, {{"p1", {E_FAIL, {}}, {E_FAIL, {}}, {E_FAIL, false}}}, {E_FAIL, {}}, {}},
       "ID  FIRST VERSION OF GRAPH     IS FIRST                   VERSIONS\n"
       "p1  no answer from the server  no answer from the server  no answer from the server\n"
       "\n"
       "versions without ancestor: no answer from the server\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole text is compared, column widths included: each column is as wide as its widest
    // cell plus two blanks, so "error 0x80001234" widens IS FIRST to 18.
    EXPECT_EQ(hvkweb::FormatVersionsTable(c.report), c.table);
    // The JSON keeps the codes.
    EXPECT_EQ(hvkweb::FormatVersionsJson(c.report).find("not found"), std::string::npos);
  }
}

// The list of words is kept with the codes in the JSON's documentation, row for row, and
// each word is what the table shows for its code.
TEST(VersionFormats, TheWordsAreTheDocumentedOnes) {
  std::ifstream file(QOR_DOCS_DIR "/json-output.md");
  // The braces keep this from being parsed as a function declaration.
  const std::string doc{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // A file that cannot be opened reads as empty text; stopping here gives one clear failure
  // instead of one for each word.
  ASSERT_FALSE(doc.empty());
  for (const hvkweb::CodeWord& known : hvkweb::CodeWords()) {
    SCOPED_TRACE(known.word);
    EXPECT_THAT(doc, testing::HasSubstr("| `" + hvkweb::HexCode(known.hr) + "` | `" + std::string(known.word) + "` |"));
    // Only one query carries the code. The others succeed, so the id counts as held and the cell
    // must show the word of this code.
    const VersionReport report = {S_OK, {{"p4", {S_OK, {"p4"}}, {S_OK, "g2"}, {known.hr, false}}}, {S_OK, {"p4"}}, {}};
    // The word becomes part of a regular expression, so a word with special characters would need
    // escaping here.
    EXPECT_THAT(hvkweb::FormatVersionsTable(report), testing::ContainsRegex("g2 +" + std::string(known.word) + " +p4\n"));
  }
}

// The table comes only of a population that fetched something, with its code above it when asked.
TEST(VersionFormats, TableOnlyOfAPopulationThatFetched) {
  const VersionReport fetched = {S_OK, {{"p4", {S_OK, {"p4"}}, {S_OK, "g2"}, {S_OK, true}}}, {S_OK, {"p4"}}, {}};
  const VersionReport failed = {E_FAIL, {{"p4", {E_FAIL, {}}, {E_FAIL, {}}, {E_FAIL, false}}}, {E_FAIL, {}}, {}};
  const std::string table = hvkweb::FormatVersionsTable(fetched);
  struct Case {
    const char* name;
    // A reference, so the reports above must outlive the cases.
    const VersionReport& report;
    bool withPopulate;
    std::string out;
  };
  // A failed population is not a failed write: WriteVersions still returns true and writes
  // nothing, or just the line with the code.
  const Case cases[] = {
      {"fetched", fetched, false, table},
      {"fetched, with the code", fetched, true, "populate: 0x00000000 (ok)\n\n" + table},
      {"failed", failed, false, ""},
      {"failed, with the code", failed, true, "populate: 0x80004005 (failed)\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream stream;
    std::string error;
    ASSERT_TRUE(hvkweb::WriteVersions(c.report, hvkweb::VersionFormat::kTable, stream, error, c.withPopulate));
    EXPECT_EQ(stream.str(), c.out);
  }
}

TEST(VersionFormats, JsonReplacesBytesThatAreNotUtf8) {
  VersionReport report;
  report.populate = S_OK;
  IdAnswers answers;
  // One bad byte becomes one U+FFFD (ef bf bd); the two bytes of the overlong slash below become
  // two.
  answers.id = "p\xff";
  answers.firstVersionOfGraph = {S_OK, "g\xc0\xaf"};
  report.ids.push_back(answers);
  const std::string json = hvkweb::FormatVersionsJson(report);
  // The parser checks UTF-8.
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  ASSERT_EQ(parser.parse(json).get(root), simdjson::SUCCESS) << json;
  std::string_view text;
  // Ids are keys here, so the lookup must use the replaced form of the id.
  ASSERT_EQ(root["firstVersionOfGraph"]["p\xef\xbf\xbd"].get_string().get(text), simdjson::SUCCESS);
  EXPECT_EQ(text, "g\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(VersionFormats, TableEscapesWhatATerminalWouldActOn) {
  VersionReport report;
  report.populate = S_OK;
  IdAnswers answers;
  // Columns are measured on the escaped text: this id is shown in 8 characters, so the ID column
  // takes 10 with its gap.
  answers.id = "p\u202e1";
  // The second version goes on a row of its own under VERSIONS, with the other cells blank. U+009B
  // is a one-character form of the escape and bracket in the first.
  answers.versions = {S_OK, {"v\x1b[31m", "v\u009b2"}};
  answers.firstVersionOfGraph = {S_OK, "g\xff"};
  answers.isFirstVersion = {S_OK, false};
  report.ids.push_back(answers);
  // The first versions share one line, joined by commas. The backslash is doubled so that an id
  // holding the text \x07 cannot look like an escaped bell.
  report.allFirstVersions = {S_OK, {"a\x07", "b\\"}};
  EXPECT_EQ(hvkweb::FormatVersionsTable(report),
            "ID        FIRST VERSION OF GRAPH  IS FIRST  VERSIONS\n"
            "p\\u202e1  g\\xff                   no        v\\x1b[31m\n"
            "                                            v\\u009b2\n"
            "\n"
            "versions without ancestor: a\\x07, b\\\\\n");
}

TEST(TerminalText, EscapesControlsAndBadBytesOnly) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  // The text with NUL gives its length, 9, because a plain literal would end at the NUL. Of a bad
  // sequence each byte is escaped alone and the next good character is kept, as the z after e2 82.
  // Neighbours of the escaped ranges, such as U+00A0 after the C1 controls, pass unchanged. The
  // literal with two escapes is split because the letters after \x01 and \x02 would be read as
  // further hex digits.
  const Case cases[] = {
      {"plain ASCII", "p1 OK", "p1 OK"},
      {"UTF-8 letters and symbols", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"escape sequence", "\x1b[2J", "\\x1b[2J"},
      {"line feed, CR, tab, NUL", std::string("a\nb\rc\td\0e", 9), "a\\x0ab\\x0dc\\x09d\\x00e"},
      {"DEL", "a\x7f", "a\\x7f"},
      {"C1 controls", "\xc2\x80\xc2\x85\xc2\x9b\xc2\x9f\xc2\xa0", "\\u0080\\u0085\\u009b\\u009f\xc2\xa0"},
      {"bidirectional controls",
       "\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x80\xae\xe2\x81\xa6\xe2\x81\xa9",
       "\\u061c\\u200e\\u200f\\u202a\\u202e\\u2066\\u2069"},
      {"next to the bidirectional controls", "\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
       "\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
      {"backslash", "a\\b", "a\\\\b"},
      {"stray continuation byte", "a\x80-", "a\\x80-"},
      {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"cut short at the end", "a\xe2\x82", "a\\xe2\\x82"},
      {"cut short in the middle", "\xe2\x82z", "\\xe2\\x82z"},
      {"bytes that begin nothing", "\xf8\xff", "\\xf8\\xff"},
      // Long plain runs are scanned eight bytes at a time: what stops one, at each place.
      {"long plain run", "0123456789abcdefghij", "0123456789abcdefghij"},
      {"control at the end of a word", "0123456\x1b", "0123456\\x1b"},
      {"backslash after a word", "01234567\\89", "01234567\\\\89"},
      {"DEL in the second word", "0123456789\x7f", "0123456789\\x7f"},
      {"blank and tilde pass", " ~ ~ ~ ~ ~ ~ ~ ~", " ~ ~ ~ ~ ~ ~ ~ ~"},
      {"letter after a word, then a stray byte", "01234567\xc3\xa9x\x80", "01234567\xc3\xa9x\\x80"},
      {"two escapes in one word", "a\x01" "b\x02" "cdefgh", "a\\x01b\\x02cdefgh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hvkweb::TerminalText(c.text), c.shown);
  }
}

}  // namespace

// The pictures of `versions`: DOT with an edge from each version's ancestor, taken from
// the answer the module received, and the same graph as SVG drawn by Graphviz in-process.
// The built program against the suite's mock server (g1 = p1 <- p2 <- p3, g2 = p4 <- p5).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "HvkwebFixture.h"
#include "Replay.h"
#include "TestEnv.h"

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace {

int Count(const std::string& text, const std::string& piece) {
  int count = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

using HvkwebGraphTest = HvkwebFixture;

TEST_F(HvkwebGraphTest, DotDrawsAnEdgeFromEachAncestorInTheAnswer) {
  struct Case {
    const char* name;
    mockplm::Fault answer;
    int exitCode;
    std::vector<std::string> edges;
  };
  const Case cases[] = {
      {"the example graphs", {}, 0,
       {R"("p1" -> "p2" [label="S1"];)", R"("p2" -> "p3" [label="S2"];)", R"("p4" -> "p5" [label="S4"];)"}},
      {"no version has ancestors",
       mockplm::Fault::ForcedStatus(200, R"({"graphs":[{"item":{"vid":"g2"},"versions":[{"id":"p4"},{"id":"p5"}]}]})"),
       0,
       {}},
      {"an ancestor outside the graphs",
       mockplm::Fault::ForcedStatus(200, R"({"graphs":[{"item":{"vid":"g2"},"versions":[{"id":"p4"},)"
                                         R"({"id":"p5","ancestors":[{"id":"p9","semantic":"Copy"}]}]}]})"),
       0,
       {R"("p9" -> "p5" [label="Copy"];)"}},
      {"the answer is refused",
       mockplm::Fault::ForcedStatus(500, R"({"graphs":[{"versions":[{"id":"p5","ancestors":[{"id":"p4"}]}]}]})"),
       1,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().SetFault(c.answer);
    const ProcessResult run = RunHvkweb(Live({"versions", "--format", "dot", "p3", "p5"}));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_THAT(run.out, StartsWith("digraph versions {\n"));
    EXPECT_EQ(Count(run.out, " -> "), static_cast<int>(c.edges.size())) << run.out;
    for (const std::string& edge : c.edges) EXPECT_THAT(run.out, HasSubstr("\n  " + edge + "\n"));
  }
}

// A replay of one graph of versions v0 .. v<count-1>, each after the first with the three
// ancestors `ancestorsOf` names: the dense graphs that Graphviz lays out for minutes.
using AncestorsOf = std::array<int, 3> (*)(int version);
void WriteDenseGraphReplay(const std::string& dir, int count, AncestorsOf ancestorsOf) {
  std::string versions;
  for (int i = 0; i < count; ++i) {
    versions += std::string(i == 0 ? "" : ",") + R"({"id":"v)" + std::to_string(i) + "\"";
    if (i > 0) {
      versions += R"(,"ancestors":[)";
      const std::array<int, 3> ancestors = ancestorsOf(i);
      for (std::size_t a = 0; a < ancestors.size(); ++a)
        versions += std::string(a == 0 ? "" : ",") + R"({"id":"v)" + std::to_string(ancestors[a]) +
                    R"(","semantic":"Revision"})";
      versions += "]";
    }
    versions += "}";
  }
  WriteReplayFile(dir, {VersionGraphBody({"v" + std::to_string(count - 1)}), "200", "OK",
                        R"({"graphs":[{"item":{"vid":"g"},"versions":[)" + versions + "]}]}"});
}

TEST_F(HvkwebGraphTest, SvgRefusesGraphsAboveItsBoundNamingDot) {
  // 2,000 versions with three ancestors each (a few the same).
  TempDir dir;
  WriteDenseGraphReplay(dir.Path(), 2000, [](int i) { return std::array<int, 3>{i - 1, i / 2, i / 3}; });
  struct Case {
    const char* name;
    std::vector<std::string> args;
    EnvChanges env;
    std::string message;
  };
  const Case cases[] = {
      {"the default bound", {"versions", "--format", "svg", "v1999"}, Replay(dir.Path()),
       "the graph has 2000 nodes and 5993 edges, more than --max-nodes 5000 lets SVG draw; give a larger "
       "--max-nodes, or take --format dot for large graphs"},
      {"a bound given", Live({"versions", "--format", "svg", "--max-nodes", "4", "p3", "p5"}), {},
       "the graph has 5 nodes and 3 edges, more than --max-nodes 4 lets SVG draw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult run = RunHvkweb(c.args, c.env);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("hvkweb: error: " + c.message));
    EXPECT_EQ(run.out, "");
    EXPECT_LT(run.seconds, 20);
  }
  // DOT draws nothing itself: the bound is not its own.
  const ProcessResult dot = RunHvkweb(Live({"versions", "--format", "dot", "--max-nodes", "4", "p3", "p5"}));
  EXPECT_EQ(dot.exitCode, 0) << dot.err;
  EXPECT_EQ(Count(dot.out, " -> "), 3);
}

TEST_F(HvkwebGraphTest, SvgIsDrawnWithinMaxTimeOrNotAtAll) {
  // 1,000 versions with three ancestors each: within --max-nodes, but minutes of layout.
  TempDir dir;
  WriteDenseGraphReplay(dir.Path(), 1000,
                        [](int i) { return std::array<int, 3>{(i * 7919) % i, (i * 31 + 7) % i, i / 2}; });
  const ProcessResult run =
      RunHvkweb({"versions", "--format", "svg", "--max-time", "0.5", "v999"}, Replay(dir.Path()));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, HasSubstr("hvkweb: error: drawing the graph took longer than --max-time 0.5 seconds; give "
                                 "more time, or take --format dot for large graphs"));
  EXPECT_EQ(run.out, "");
  EXPECT_LT(run.seconds, 20);
  // A small graph is drawn within the same bound, in the child that may be stopped.
  const ProcessResult small = RunHvkweb(Live({"versions", "--format", "svg", "--max-time", "30", "p3", "p5"}));
  EXPECT_EQ(small.exitCode, 0) << small.err;
  EXPECT_THAT(small.out, HasSubstr("</svg>"));
}

// Each bidirectional control, and C1 controls, as UTF-8.
std::vector<std::string> HidingControls() {
  std::vector<std::string> controls;
  const auto add = [&](char32_t point) {
    std::string utf8;
    if (point < 0x800) {
      utf8 = {static_cast<char>(0xC0 | (point >> 6)), static_cast<char>(0x80 | (point & 0x3F))};
    } else {
      utf8 = {static_cast<char>(0xE0 | (point >> 12)), static_cast<char>(0x80 | ((point >> 6) & 0x3F)),
              static_cast<char>(0x80 | (point & 0x3F))};
    }
    controls.push_back(utf8);
  };
  for (const char32_t point : {0x061C, 0x200E, 0x200F}) add(point);
  for (char32_t point = 0x202A; point <= 0x202E; ++point) add(point);
  for (char32_t point = 0x2066; point <= 0x2069; ++point) add(point);
  for (const char32_t point : {0x0080, 0x0085, 0x009F}) add(point);
  return controls;
}

TEST_F(HvkwebGraphTest, DotWritesOutControlsThatWouldHideOrReorderALabel) {
  // The server's answer names an ancestor and a semantic that hold such controls.
  Server().SetFault(mockplm::Fault::ForcedStatus(
      200, R"({"graphs":[{"item":{"vid":"g2"},"versions":[{"id":"p4"},)"
           R"({"id":"p5","ancestors":[{"id":"p\u2066x\u0085","semantic":"Rev\u202eision\u200f"}]}]}]})"));
  const ProcessResult run = RunHvkweb(Live({"versions", "--format", "dot", "p5"}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr(R"(  "p\\u2066x\\u0085" -> "p5" [label="Rev\\u202eision\\u200f"];)"));
  for (const std::string& control : HidingControls()) {
    SCOPED_TRACE(testing::PrintToString(control));
    EXPECT_THAT(run.out, Not(HasSubstr(control)));
  }
}

TEST_F(HvkwebGraphTest, ReplayedDotHasTheEdgesOfTheRecordedAnswer) {
  TempDir dir;
  const ProcessResult recorded = RunHvkweb(Live({"record", "--out", dir.Path(), "p3", "p5"}));
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
  const ProcessResult live = RunHvkweb(Live({"versions", "--format", "dot", "p3", "p5"}));
  Server().ClearRequests();

  const ProcessResult replayed =
      RunHvkweb({"versions", "--format", "dot", "p3", "p5"}, Replay(dir.Path()));
  EXPECT_EQ(replayed.exitCode, 0) << replayed.err;
  EXPECT_EQ(replayed.out, live.out);
  EXPECT_EQ(Count(replayed.out, " -> "), 3);
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(HvkwebGraphTest, SvgIsOneDocumentThatNamesEveryVersion) {
  const ProcessResult run = RunHvkweb(Live({"versions", "--format", "svg", "p3", "p5", "p9"}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string& svg = run.out;
  EXPECT_THAT(svg, StartsWith("<?xml"));
  EXPECT_EQ(Count(svg, "<svg"), 1);
  EXPECT_EQ(Count(svg, "</svg>"), 1);
  EXPECT_THAT(svg.substr(svg.find("</svg>")), testing::MatchesRegex("</svg>\\s*"));
  // Each id drawn once as its node's text: the versions, and the id the server does not know.
  for (const char* id : {"p1", "p2", "p3", "p4", "p5", "p9"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Count(svg, std::string(">") + id + "</text>"), 1);
  }
  for (const char* label : {">graph g1</text>", ">graph g2</text>", ">S1</text>", ">S4</text>"})
    EXPECT_THAT(svg, HasSubstr(label));
  // Graphviz names each edge by its ends.
  for (const char* edge : {"p1&#45;&gt;p2", "p2&#45;&gt;p3", "p4&#45;&gt;p5"}) EXPECT_THAT(svg, HasSubstr(edge));
  EXPECT_THAT(svg, Not(HasSubstr("digraph")));
}

}  // namespace

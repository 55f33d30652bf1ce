// The module populated from answers read a window at a time: every code, trace and stored
// row as when each answer is read whole, also for answers that fail half-way.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ChainDataset.h"
#include "QORJsonWindowTesting.h"
#include "QORPLMObjectFactory.h"
#include "VersionGraphs.h"
#include "VersionServiceFixture.h"

namespace {

using QORJsonWindowTesting::ScopedWindowLimit;

// Read whole, then with every element and member a window of its own, then a few each.
constexpr std::size_t kWhole = SIZE_MAX;
// kWhole has to stay first: the test keeps the state of that pass and holds the states of the
// later limits against it.
constexpr std::size_t kLimits[] = {kWhole, 1, 64, 1000};

struct Case {
  std::string name;
  std::string answer;
  // What the populate returns, at every limit alike.
  HRESULT hr;
  // Ids whose graphs and marks are read back, and how many of them are stored.
  std::vector<std::string> probes;
  // Counts the probes that come back with a graph, not the versions in the answer. It is checked
  // in the whole pass only; the other passes must match that pass's text anyway.
  std::size_t stored;
};

// `versions` is pasted in as it stands, so it has to be a comma-separated list of JSON objects
// already.
std::string Graph(const std::string& vid, const std::string& versions) {
  return R"({"item":{"vid":")" + vid + R"("},"versions":[)" + versions + "]}";
}

// Each version names the one before it as its ancestor, and the first names none: Chain("a", 3)
// gives a0, then a1 with ancestor a0, then a2 with ancestor a1.
std::string Chain(const std::string& prefix, int versions) {
  std::string out = R"({"id":")" + prefix + R"(0"})";
  for (int i = 1; i < versions; ++i) {
    out += R"(,{"id":")" + prefix + std::to_string(i) + R"(","ancestors":[{"id":")" + prefix +
           std::to_string(i - 1) + R"(","semantic":"s"}]})";
  }
  return out;
}

// Numbers `versions` ids under every prefix, whether or not an answer holds them. With five each,
// a4, b3 and all of x are asked for though the well-formed graphs lack them, so a row stored by
// mistake shows up in the state.
std::vector<std::string> Probes(const std::vector<std::string>& prefixes, int versions) {
  std::vector<std::string> ids;
  for (const std::string& prefix : prefixes) {
    for (int i = 0; i < versions; ++i) ids.push_back(prefix + std::to_string(i));
  }
  return ids;
}

// The stored counts follow from the chain lengths 4, 3 and 5: all three graphs give 12, g1 and g2
// give 7. A graph without its item keeps the graphs before it and drops those after, hence 7
// again; a version without its id leaves 4 + 1 = 5. Text that is not JSON stores nothing, even
// when whole graphs came before the mistake.
std::vector<Case> Cases() {
  const std::string g1 = Graph("G1", Chain("a", 4)), g2 = Graph("G2", Chain("b", 3)), g3 = Graph("G3", Chain("c", 5));
  const std::vector<std::string> probes = Probes({"a", "b", "c", "x"}, 5);
  const mockplm::Dataset dataset = ChainDataset(40, 4);
  std::vector<const mockplm::Graph*> graphs;
  // Pointers into `dataset`, which therefore has to live until GraphsAnswer has built its text.
  for (const mockplm::Graph& graph : dataset.graphs) graphs.push_back(&graph);
  return {
      {"three graphs", R"({"graphs":[)" + g1 + "," + g2 + "," + g3 + "]}", S_OK, probes, 12},
      {"generated answer", mockplm::GraphsAnswer(graphs), S_OK, VersionIds(dataset), 160},
      {"members around graphs", R"({"n":1,"x":{"graphs":[]},"graphs":[)" + g1 + "," + g2 + R"(],"after":[1,2]})",
       S_OK, probes, 7},
      {"graphs given twice counts at its first", R"({"graphs":[)" + g1 + R"(],"graphs":[)" + g2 + "]}", S_OK, probes, 4},
      {"escaped key", R"({"gr\u0061phs":[)" + g1 + "]}", S_OK, probes, 4},
      {"the third graph lacks its item",
       R"({"graphs":[)" + g1 + "," + g2 + R"(,{"versions":[{"id":"x1"}]},)" + g3 + "]}", E_FAIL, probes, 7},
      {"a version of the second graph lacks its id",
       R"({"graphs":[)" + g1 + R"(,{"item":{"vid":"G2"},"versions":[{"id":"b0"},{"name":"b1"},{"id":"b2"}]}]})",
       E_FAIL, probes, 5},
      {"not JSON after the first graph", R"({"graphs":[)" + g1 + "," + g2 + ",]}", E_FAIL, probes, 0},
      {"not JSON in a member after graphs", R"({"graphs":[)" + g1 + R"(],"z":[1,,2]})", E_FAIL, probes, 0},
      {"unclosed", R"({"graphs":[)" + g1 + "," + g2, E_FAIL, probes, 0},
      {"no graphs member", R"({"items":[)" + g1 + "]}", E_FAIL, probes, 0},
      {"graphs is no array", R"({"graphs":{"a":[)" + g1 + "]}}", S_OK, probes, 0},
      {"a root array", "[" + g1 + "]", E_FAIL, probes, 0},
  };
}

class VersionWindows : public VersionServiceTest {
 protected:
  // What a populate of `c.answer` leaves behind, as text: its code, its traces, and for each
  // probe its graph and first version; `stored` counts the probes stored.
  std::string Populate(const Case& c, std::size_t& stored) {
    // Starts from an empty table and an empty trace list, since the passes of a test share one
    // service: rows left by the last limit would otherwise hide what this one failed to store.
    stored = 0;
    EXPECT_EQ(m_service->ClearAllModelVersionServiceData(), S_OK);
    QORESCTraceServices::ClearTraces();
    const HRESULT hr = PopulateByReplay({"V1"}, c.answer);
    EXPECT_EQ(hr, c.hr);
    std::string state = "hr " + std::to_string(hr) + "\n";
    // Traces are taken down before the probes are queried, so the queries add none of their own to
    // the state.
    for (const auto& [function, condition] : Traces()) state += "trace " + function + " " + condition + "\n";
    for (const std::string& id : c.probes) {
      HRESULT queried = S_OK;
      state += id + ":";
      const std::vector<std::string> graph = AllVersions(id.c_str(), &queried);
      stored += graph.empty() ? 0 : 1;
      for (const std::string& version : graph) state += " " + version;
      state += " (" + std::to_string(queried) + ") first";
      // This query overwrites `queried`; the code of the graph query is already in the text by
      // now, and the one printed next belongs to this query.
      for (const std::string& first : FirstVersions({id.c_str()}, &queried)) state += " " + first;
      bool isFirst = false;
      const QOROmxSR<QORBaseUnknown> object = QORPLMObjectFactory::MakeReference(id.c_str());
      const HRESULT marked = m_service->IsFirstVersion(object.get(), isFirst);
      state += " (" + std::to_string(queried) + ") " + std::to_string(marked) + (isFirst ? " is first\n" : "\n");
    }
    state += "first versions:";
    for (const std::string& first : AllFirstVersions()) state += " " + first;
    return state;
  }
};

TEST_F(VersionWindows, WindowsStoreWhatTheWholeAnswerStores) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::string whole;
    for (const std::size_t limit : kLimits) {
      SCOPED_TRACE("window limit " + std::to_string(limit));
      const ScopedWindowLimit windows(limit);
      std::size_t stored = 0;
      const std::string state = Populate(c, stored);
      // The whole pass is the only one with a fixed expectation; the windowed passes are compared
      // as text, so a difference in any code, trace, graph or mark fails them.
      if (limit == kWhole) {
        whole = state;
        EXPECT_EQ(stored, c.stored) << state;
      } else {
        EXPECT_EQ(state, whole);
      }
    }
  }
}

}  // namespace

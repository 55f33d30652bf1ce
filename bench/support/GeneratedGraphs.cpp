/*
 * Builds version graphs from a seeded random source and derives from them the server's answer, its
 * dataset, the id lists and the request text. MakeGraphs takes all its random values from one
 * Random, so the order of draws is part of the result: a draw added, dropped or moved changes what
 * follows for the same seed. The other functions only read the finished graphs.
 */
#include "GeneratedGraphs.h"

#include <algorithm>
#include <string_view>

#include "VersionGraphs.h"

namespace qorbench {

namespace {

// One entry is drawn evenly, so repeats act as weights: Revision comes up about three times in
// five.
constexpr std::string_view kSemantics[] = {"Revision", "Revision", "Revision", "Derivation", "Duplicate"};

GenGraph MakeGraph(Random& random, std::size_t size) {
  GenGraph graph{random.HexId(), {}};
  graph.versions.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    GenVersion version{random.HexId(), {}};
    if (i > 0) {
      version.ancestors.push_back(
          {graph.versions[i - 1].id, std::string(kSemantics[random.Below(std::size(kSemantics))])});
      // Readers must skip a second, older ancestor.
      if (i > 1 && random.Below(8) == 0)
        version.ancestors.push_back({graph.versions[i - 2].id, "Derivation"});
    }
    graph.versions.push_back(std::move(version));
  }
  return graph;
}

}  // namespace

uint64_t Random::Next() {
  uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Each of the two 64-bit draws fills 16 digits, lowest four bits first: a draw of 0x1A starts its
// half with A1, then zeros.
std::string Random::HexId() {
  static const char kHex[] = "0123456789ABCDEF";
  std::string id(32, '0');
  for (std::size_t half = 0; half < 2; ++half) {
    uint64_t bits = Next();
    for (std::size_t i = 0; i < 16; ++i, bits >>= 4) id[half * 16 + i] = kHex[bits & 0xF];
  }
  return id;
}

GenGraphs MakeGraphs(std::size_t versions, uint64_t seed, std::size_t versionsPerGraph) {
  Random random(seed);
  GenGraphs result;
  while (result.versionCount < versions) {
    const std::size_t wanted = versionsPerGraph ? versionsPerGraph : 1 + random.Below(10);
    // The cut keeps the total exact: 25 versions at 10 a graph give 10, 10 and 5. It is at least
    // 1, as the loop runs only while versions are missing, so no graph is empty.
    const std::size_t size = std::min(wanted, versions - result.versionCount);
    result.graphs.push_back(MakeGraph(random, size));
    result.versionCount += size;
  }
  return result;
}

const mockplm::Ancestor* FirstAncestor(const GenVersion& version) {
  return version.ancestors.empty() ? nullptr : &version.ancestors.front();
}

std::string AnswerJson(const GenGraphs& graphs) {
  std::vector<const GenGraph*> listed;
  listed.reserve(graphs.graphs.size());
  for (const GenGraph& graph : graphs.graphs) listed.push_back(&graph);
  return mockplm::GraphsAnswer(listed);
}

mockplm::Dataset ToDataset(const GenGraphs& graphs) { return {graphs.graphs}; }

std::vector<std::string> LatestVersionIds(const GenGraphs& graphs) {
  std::vector<std::string> ids;
  ids.reserve(graphs.graphs.size());
  // back() needs a version in the graph, which MakeGraphs ensures.
  for (const GenGraph& graph : graphs.graphs) ids.push_back(graph.versions.back().id);
  return ids;
}

std::vector<std::string> AllVersionIds(const GenGraphs& graphs) {
  std::vector<std::string> ids;
  ids.reserve(graphs.versionCount);
  for (const GenGraph& graph : graphs.graphs) {
    for (const GenVersion& version : graph.versions) ids.push_back(version.id);
  }
  return ids;
}

std::string RequestBody(const std::vector<std::string>& ids) {
  std::string body = "{ \"graphRequests\":[";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) body += ',';
    body += "{\"id\": \"";
    // The id goes in unescaped, so a quote or backslash in it would break the JSON.
    body += ids[i];
    body += "\"}";
  }
  return body + "] }";
}

}  // namespace qorbench

// Version graphs made up for the benchmarks, and the texts a server and a client would
// exchange about them.
//
// Ids are 32 upper-case hex digits, as physical ids are. Graphs hold 1 to 10 versions, each
// after the first derived from the one before (now and then from the one before that too).
// Answers are written by the mock server's own writer, so that every benchmark, end to end
// included, sees the same members around the few the module reads: about 510 bytes a version.
// The same seed gives the same graphs, so every side of a comparison sees the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "MockPlmServer.h"

namespace qorbench {

using GenVersion = mockplm::Version;
using GenGraph = mockplm::Graph;

struct GenGraphs {
  std::vector<GenGraph> graphs;
  std::size_t versionCount = 0;
};

// Graphs of `versions` versions in all. `versionsPerGraph` 0 draws each graph's size from
// 1 to 10; another value gives every graph that many (the last graph may hold fewer).
GenGraphs MakeGraphs(std::size_t versions, uint64_t seed, std::size_t versionsPerGraph = 0);

// The first ancestor of `version`, the one the module keeps; null for a first version.
const mockplm::Ancestor* FirstAncestor(const GenVersion& version);

// The version-graph answer listing every graph, byte for byte as the mock server sends it.
std::string AnswerJson(const GenGraphs& graphs);
// The server's dataset of the same graphs.
mockplm::Dataset ToDataset(const GenGraphs& graphs);
// One id per graph (its latest version): what a caller holding the parts would request.
std::vector<std::string> LatestVersionIds(const GenGraphs& graphs);
// Every version id, graph after graph.
std::vector<std::string> AllVersionIds(const GenGraphs& graphs);

// The request body for `ids`, byte for byte as the module writes it for plain hex ids that
// are neither repeated nor already known.
std::string RequestBody(const std::vector<std::string>& ids);

// A deterministic source of numbers (splitmix64).
class Random {
 public:
  explicit Random(uint64_t seed) : m_state(seed) {}
  uint64_t Next();
  // A number from 0 to bound - 1.
  std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(Next() % bound); }
  std::string HexId();

 private:
  uint64_t m_state;
};

}  // namespace qorbench

#include "ChainDataset.h"

#include <cstdio>

namespace {

std::string HexId(std::size_t graph, std::size_t version) {
  char text[33];
  std::snprintf(text, sizeof text, "%016zX%016zX", graph + 0x2D6C1A9E00000000u, version);
  return text;
}

}  // namespace

mockplm::Dataset ChainDataset(std::size_t graphs, std::size_t versionsPerGraph) {
  mockplm::Dataset dataset;
  dataset.graphs.reserve(graphs);
  for (std::size_t g = 0; g < graphs; ++g) {
    mockplm::Graph graph{HexId(g, 0), {}};
    for (std::size_t v = 1; v <= versionsPerGraph; ++v) {
      std::vector<mockplm::Ancestor> ancestors;
      if (v > 1) ancestors.push_back({HexId(g, v - 1), "Revision"});
      graph.versions.push_back({HexId(g, v), std::move(ancestors)});
    }
    dataset.graphs.push_back(std::move(graph));
  }
  return dataset;
}

std::vector<std::string> VersionIds(const mockplm::Dataset& dataset) {
  std::vector<std::string> ids;
  for (const mockplm::Graph& graph : dataset.graphs) {
    for (const mockplm::Version& version : graph.versions) ids.push_back(version.id);
  }
  return ids;
}

std::string IdLines(const std::vector<std::string>& ids) {
  std::string lines;
  for (const std::string& id : ids) lines += id + "\n";
  return lines;
}

#include <algorithm>
#include <set>

#include "VersionFormats.h"

namespace hvkweb {

namespace {

// A DOT quoted string; control characters would break the line, so they become blanks.
std::string DotQuote(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  }
  return quoted + "\"";
}

struct Cluster {
  // The graph's first version; empty when the service could not tell it.
  std::string graph;
  std::vector<std::string> versions;
};

void AddVersion(Cluster& cluster, const std::string& version) {
  if (std::find(cluster.versions.begin(), cluster.versions.end(), version) == cluster.versions.end())
    cluster.versions.push_back(version);
}

// Ids of one graph share a cluster; an id with neither graph nor versions has none.
void Gather(const VersionReport& report, std::vector<Cluster>& clusters, std::vector<std::string>& lone) {
  for (const IdAnswers& answers : report.ids) {
    if (!answers.firstVersionOfGraph.Ok() && !answers.versions.Ok()) {
      lone.push_back(answers.id);
      continue;
    }
    const std::string graph = answers.firstVersionOfGraph.Ok() ? answers.firstVersionOfGraph.value : "";
    auto cluster = std::find_if(clusters.begin(), clusters.end(),
                                [&](const Cluster& c) { return !graph.empty() && c.graph == graph; });
    if (cluster == clusters.end()) cluster = clusters.insert(clusters.end(), Cluster{graph, {}});
    if (!answers.versions.Ok()) {
      AddVersion(*cluster, answers.id);
      continue;
    }
    for (const std::string& version : answers.versions.value) AddVersion(*cluster, version);
  }
}

std::set<std::string> FirstVersions(const VersionReport& report) {
  std::set<std::string> first;
  if (report.allFirstVersions.Ok())
    first.insert(report.allFirstVersions.value.begin(), report.allFirstVersions.value.end());
  for (const IdAnswers& answers : report.ids) {
    if (answers.isFirstVersion.Ok() && answers.isFirstVersion.value) first.insert(answers.id);
  }
  return first;
}

// From ancestor to version, for the versions drawn in a cluster; an ancestor outside
// them is drawn on its own.
std::string Edges(const VersionReport& report, const std::vector<Cluster>& clusters) {
  std::set<std::string> drawn;
  for (const Cluster& cluster : clusters) drawn.insert(cluster.versions.begin(), cluster.versions.end());
  std::string edges;
  for (const AncestorLink& link : report.ancestors) {
    if (!drawn.contains(link.version)) continue;
    edges += "  " + DotQuote(link.ancestor) + " -> " + DotQuote(link.version) +
             (link.semantic.empty() ? "" : " [label=" + DotQuote(link.semantic) + "]") + ";\n";
  }
  return edges;
}

}  // namespace

std::string FormatVersionsDot(const VersionReport& report) {
  std::vector<Cluster> clusters;
  std::vector<std::string> lone;
  Gather(report, clusters, lone);
  const std::set<std::string> first = FirstVersions(report);

  std::string dot = "digraph versions {\n  graph [fontname=\"monospace\"];\n";
  dot += "  node [shape=box, fontname=\"monospace\"];\n  edge [fontname=\"monospace\", fontsize=11];\n";
  dot += "  // double border: a first version (no ancestor); dashed: an id without answers;\n";
  dot += "  // an arrow: from a version's ancestor to the version, labelled with how it came\n";
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    const Cluster& cluster = clusters[i];
    dot += "  subgraph cluster_" + std::to_string(i + 1) + " {\n";
    dot += "    label=" +
           DotQuote("graph " + (cluster.graph.empty() ? std::string("(unknown)") : cluster.graph)) + ";\n";
    for (const std::string& version : cluster.versions)
      dot += "    " + DotQuote(version) + (first.contains(version) ? " [peripheries=2]" : "") + ";\n";
    dot += "  }\n";
  }
  for (const std::string& id : lone) dot += "  " + DotQuote(id) + " [style=dashed];\n";
  return dot + Edges(report, clusters) + "}\n";
}

}  // namespace hvkweb

#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "TerminalText.h"
#include "VersionFormats.h"

namespace hvkweb {

namespace {

// Views into the report, which outlives the drawing: no id is copied.
using IdSet = std::unordered_set<std::string_view>;

// A DOT quoted string. C0 controls would break the line, so they become blanks; a C1 or
// bidirectional control could hide or reorder a label, in the text and in the drawing, so
// it is written out as "\\uNNNN", which Graphviz shows as those six characters.
void WriteQuoted(TextWriter& out, std::string_view text) {
  std::string& quoted = out.Buffer();
  quoted += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    char32_t point = 0;
    const std::size_t length = static_cast<unsigned char>(c) >= 0x80 ? HidingControlLength(text.substr(i), point) : 0;
    if (length != 0) {
      char escape[8];
      const int written = std::snprintf(escape, sizeof escape, "u%04x", static_cast<unsigned>(point));
      quoted += "\\\\";
      quoted.append(escape, static_cast<std::size_t>(written));
      i += length - 1;
      continue;
    }
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  }
  out << '"';
}

struct Cluster {
  // The graph's first version; empty when the service could not tell it.
  std::string_view graph;
  std::vector<std::string_view> versions;
  IdSet held;

  void Add(std::string_view version) {
    if (held.insert(version).second) versions.push_back(version);
  }
};

// Ids of one graph share a cluster; an id with neither graph nor versions has none.
class Clusters {
 public:
  explicit Clusters(const VersionReport& report) {
    for (const IdAnswers& answers : report.ids) Gather(answers);
  }
  const std::vector<Cluster>& All() const { return m_clusters; }
  const std::vector<std::string_view>& Lone() const { return m_lone; }

 private:
  void Gather(const IdAnswers& answers) {
    if (!answers.firstVersionOfGraph.Ok() && !answers.versions.Ok()) {
      m_lone.push_back(answers.id);
      return;
    }
    const std::string_view graph =
        answers.firstVersionOfGraph.Ok() ? std::string_view(answers.firstVersionOfGraph.value) : std::string_view();
    Cluster& cluster = Of(graph);
    if (!answers.versions.Ok()) {
      cluster.Add(answers.id);
      return;
    }
    for (const std::string_view version : answers.versions.value) cluster.Add(version);
  }

  // A graph's cluster; each id of an unknown graph has one of its own.
  Cluster& Of(std::string_view graph) {
    if (graph.empty()) return m_clusters.emplace_back(Cluster{graph, {}, {}});
    const auto [found, added] = m_byGraph.emplace(graph, m_clusters.size());
    if (added) m_clusters.push_back(Cluster{graph, {}, {}});
    return m_clusters[found->second];
  }

  std::vector<Cluster> m_clusters;
  std::unordered_map<std::string_view, std::size_t> m_byGraph;
  std::vector<std::string_view> m_lone;
};

IdSet FirstVersions(const VersionReport& report) {
  IdSet first;
  if (report.allFirstVersions.Ok())
    first.insert(report.allFirstVersions.value.begin(), report.allFirstVersions.value.end());
  for (const IdAnswers& answers : report.ids) {
    if (answers.isFirstVersion.Ok() && answers.isFirstVersion.value) first.insert(answers.id);
  }
  return first;
}

void WriteCluster(TextWriter& out, const Cluster& cluster, std::size_t number, const IdSet& first) {
  out << "  subgraph cluster_" << std::to_string(number) << " {\n";
  out << "    label=";
  WriteQuoted(out, "graph " + std::string(cluster.graph.empty() ? "(unknown)" : cluster.graph));
  out << ";\n";
  for (const std::string_view version : cluster.versions) {
    out << "    ";
    WriteQuoted(out, version);
    out << (first.contains(version) ? " [peripheries=2];\n" : ";\n");
  }
  out << "  }\n";
}

// From ancestor to version, for the versions drawn in a cluster; an ancestor outside
// them is drawn on its own.
void WriteEdges(TextWriter& out, const VersionReport& report, const Clusters& clusters) {
  IdSet drawn;
  for (const Cluster& cluster : clusters.All()) drawn.insert(cluster.versions.begin(), cluster.versions.end());
  for (const AncestorLink& link : report.ancestors) {
    if (!drawn.contains(link.version)) continue;
    out << "  ";
    WriteQuoted(out, link.ancestor);
    out << " -> ";
    WriteQuoted(out, link.version);
    if (!link.semantic.empty()) {
      out << " [label=";
      WriteQuoted(out, link.semantic);
      out << ']';
    }
    out << ";\n";
  }
}

}  // namespace

void WriteVersionsDot(const VersionReport& report, TextWriter& out) {
  const Clusters clusters(report);
  const IdSet first = FirstVersions(report);

  out << "digraph versions {\n  graph [fontname=\"monospace\"];\n";
  out << "  node [shape=box, fontname=\"monospace\"];\n  edge [fontname=\"monospace\", fontsize=11];\n";
  out << "  // double border: a first version (no ancestor); dashed: an id without answers;\n";
  out << "  // an arrow: from a version's ancestor to the version, labelled with how it came\n";
  for (std::size_t i = 0; i < clusters.All().size(); ++i) WriteCluster(out, clusters.All()[i], i + 1, first);
  for (const std::string_view id : clusters.Lone()) {
    out << "  ";
    WriteQuoted(out, id);
    out << " [style=dashed];\n";
  }
  WriteEdges(out, report, clusters);
  out << "}\n";
}

std::string FormatVersionsDot(const VersionReport& report) {
  TextWriter out;
  WriteVersionsDot(report, out);
  return out.Text();
}

}  // namespace hvkweb

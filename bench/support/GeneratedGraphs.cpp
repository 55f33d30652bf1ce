#include "GeneratedGraphs.h"

#include <algorithm>
#include <string_view>

namespace qorbench {

namespace {

constexpr std::string_view kSemantics[] = {"Revision", "Revision", "Revision", "Derivation", "Duplicate"};
constexpr std::string_view kStates[] = {"IN_WORK", "FROZEN", "RELEASED", "OBSOLETE"};
constexpr std::string_view kOwners[] = {"j.doe", "a.martin", "k.tanaka", "l.schmidt"};
constexpr std::string_view kTitles[] = {"Bracket assembly", "Housing cover", "Drive shaft", "Mounting plate",
                                        "Sensor harness"};

// Writes compact JSON by hand: every text here is plain ASCII without quotes.
class Writer {
 public:
  explicit Writer(std::string& out) : m_out(out) {}
  Writer& Raw(std::string_view text) {
    m_out += text;
    return *this;
  }
  // `"name":"value"`, with a leading comma unless it opens an object.
  Writer& Member(std::string_view name, std::string_view value, bool first = false) {
    if (!first) m_out += ',';
    m_out += '"';
    m_out += name;
    m_out += "\":\"";
    m_out += value;
    m_out += '"';
    return *this;
  }

 private:
  std::string& m_out;
};

std::string Revision(std::size_t index) { return std::string(1, static_cast<char>('A' + index % 26)) + ".1"; }

std::string Stamp(std::size_t day, std::size_t minute) {
  std::string text = "2025-11-" + std::to_string(10 + day % 18) + "T08:";
  text += std::to_string(10 + minute % 50);
  return text + ":22.000Z";
}

void WriteItem(Writer& json, const GenGraph& graph) {
  json.Raw("\"item\":{")
      .Member("vid", graph.vid, true)
      .Member("type", "VPMReference")
      .Member("name", "prd-" + graph.vid.substr(0, 8))
      .Member("title", std::string(kTitles[graph.vid[3] % 5]) + " " + graph.vid.substr(8, 4))
      .Member("revision", Revision(graph.versions.size() - 1))
      .Member("state", "IN_WORK")
      .Member("organization", "Engineering")
      .Member("collabspace", "Standard")
      .Raw("}");
}

void WriteAncestors(Writer& json, const GenVersion& version) {
  json.Raw(",\"ancestors\":[{")
      .Member("id", version.ancestorId, true)
      .Member("semantic", version.semantic)
      .Raw("}");
  if (!version.secondAncestorId.empty()) {
    json.Raw(",{").Member("id", version.secondAncestorId, true).Member("semantic", "Derivation").Raw("}");
  }
  json.Raw("]");
}

void WriteVersion(Writer& json, const GenGraph& graph, std::size_t index) {
  const GenVersion& version = graph.versions[index];
  const bool last = index + 1 == graph.versions.size();
  const std::size_t salt = static_cast<unsigned char>(version.id[5]);
  json.Raw("{")
      .Member("id", version.id, true)
      .Member("type", "VPMReference")
      .Member("name", "prd-" + graph.vid.substr(0, 8))
      .Member("title", std::string(kTitles[salt % 5]) + " " + version.id.substr(8, 4))
      .Member("revision", Revision(index))
      .Member("state", last ? kStates[0] : kStates[1 + salt % 3])
      .Member("owner", kOwners[salt % 4])
      .Member("organization", "Engineering")
      .Member("created", Stamp(index, salt))
      .Member("modified", Stamp(index + 1, salt + 7))
      .Raw(last ? ",\"isLastVersion\":true" : ",\"isLastVersion\":false")
      .Raw(",\"copyFrom\":null,\"adjacentVersions\":[");
  if (index > 0) json.Raw("{").Member("id", graph.versions[index - 1].id, true).Raw("}");
  if (index > 0 && !last) json.Raw(",");
  if (!last) json.Raw("{").Member("id", graph.versions[index + 1].id, true).Raw("}");
  json.Raw("]");
  if (!version.ancestorId.empty()) WriteAncestors(json, version);
  json.Raw("}");
}

GenGraph MakeGraph(Random& random, std::size_t size) {
  GenGraph graph{random.HexId(), {}};
  graph.versions.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    GenVersion version{random.HexId(), {}, {}, {}};
    if (i > 0) {
      version.ancestorId = graph.versions[i - 1].id;
      version.semantic = kSemantics[random.Below(std::size(kSemantics))];
      if (i > 1 && random.Below(8) == 0) version.secondAncestorId = graph.versions[i - 2].id;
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
    const std::size_t size = std::min(wanted, versions - result.versionCount);
    result.graphs.push_back(MakeGraph(random, size));
    result.versionCount += size;
  }
  return result;
}

std::string AnswerJson(const GenGraphs& graphs) {
  std::string text;
  text.reserve(graphs.versionCount * 560 + 64);
  Writer json(text);
  json.Raw("{\"success\":true,\"statusCode\":200,\"graphs\":[");
  for (std::size_t g = 0; g < graphs.graphs.size(); ++g) {
    const GenGraph& graph = graphs.graphs[g];
    json.Raw(g == 0 ? "{" : ",{");
    WriteItem(json, graph);
    json.Raw(",\"versions\":[");
    for (std::size_t v = 0; v < graph.versions.size(); ++v) {
      if (v > 0) json.Raw(",");
      WriteVersion(json, graph, v);
    }
    json.Raw("]}");
  }
  json.Raw("]}");
  return text;
}

std::vector<std::string> LatestVersionIds(const GenGraphs& graphs) {
  std::vector<std::string> ids;
  ids.reserve(graphs.graphs.size());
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
    body += ids[i];
    body += "\"}";
  }
  return body + "] }";
}

}  // namespace qorbench

#include "VersionGraphs.h"

#include <simdjson.h>

#include <string_view>
#include <unordered_set>

#include "JsonWriter.h"

namespace mockplm {

namespace {

// The members a real server adds around the ids; the client must skip them.
std::string Revision(std::size_t index) { return std::string(1, static_cast<char>('A' + index % 26)) + ".1"; }

std::string Modified(std::size_t index) {
  return "2026-01-" + std::to_string(10 + index % 18) + "T09:30:00.000Z";
}

void WriteItem(JsonWriter& json, const Graph& graph) {
  json.Key("item")
      .BeginObject()
      .Member("vid", graph.vid)
      .Member("type", "VPMReference")
      .Member("name", "prd-" + graph.vid.substr(0, 8))
      .Member("title", "Demo part " + graph.vid.substr(0, 4))
      .Member("revision", Revision(graph.versions.empty() ? 0 : graph.versions.size() - 1))
      .Member("state", "IN_WORK")
      .Member("organization", "Engineering")
      .Member("collabspace", "Demo")
      .EndObject();
}

void WriteAncestors(JsonWriter& json, const Version& version) {
  json.Key("ancestors").BeginArray();
  for (const Ancestor& ancestor : version.ancestors) {
    json.BeginObject().Member("id", ancestor.id).Member("semantic", ancestor.semantic).EndObject();
  }
  json.EndArray();
}

void WriteVersion(JsonWriter& json, const Graph& graph, std::size_t index) {
  const Version& version = graph.versions[index];
  const bool last = index + 1 == graph.versions.size();
  json.BeginObject()
      .Member("id", version.id)
      .Member("isLastVersion", last)
      .Key("copyFrom")
      .Null()
      .Key("adjacentVersions")
      .BeginArray();
  if (index > 0) json.BeginObject().Member("id", graph.versions[index - 1].id).EndObject();
  if (!last) json.BeginObject().Member("id", graph.versions[index + 1].id).EndObject();
  json.EndArray()
      .Member("revision", Revision(index))
      .Member("modified", Modified(index))
      .Member("owner", "demo.user")
      .Member("state", last ? "IN_WORK" : "RELEASED");
  // A first version has no "ancestors" member at all, as the real server answers.
  if (!version.ancestors.empty()) WriteAncestors(json, version);
  json.EndObject();
}

void WriteGraph(JsonWriter& json, const Graph& graph) {
  json.BeginObject();
  WriteItem(json, graph);
  json.Key("versions").BeginArray();
  for (std::size_t index = 0; index < graph.versions.size(); ++index) WriteVersion(json, graph, index);
  json.EndArray().EndObject();
}

}  // namespace

std::optional<std::vector<std::string>> ParseGraphRequest(const std::string& body) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(body).get(root) != simdjson::SUCCESS) return std::nullopt;
  simdjson::dom::array requests;
  if (root["graphRequests"].get_array().get(requests) != simdjson::SUCCESS) return std::nullopt;
  std::vector<std::string> ids;
  for (const simdjson::dom::element request : requests) {
    std::string_view id;
    if (request["id"].get_string().get(id) != simdjson::SUCCESS) return std::nullopt;
    ids.emplace_back(id);
  }
  return ids;
}

GraphIndex::GraphIndex(const Dataset& dataset) : m_dataset(dataset) {
  // Version ids first, so a version id wins over a vid of the same text; the first
  // graph that lists an id keeps it.
  for (std::size_t graph = 0; graph < dataset.graphs.size(); ++graph) {
    for (const Version& version : dataset.graphs[graph].versions) m_graphOf.emplace(version.id, graph);
  }
  for (std::size_t graph = 0; graph < dataset.graphs.size(); ++graph) m_graphOf.emplace(dataset.graphs[graph].vid, graph);
}

std::string GraphIndex::Answer(const std::vector<std::string>& ids) const {
  JsonWriter json;
  json.BeginObject().Key("graphs").BeginArray();
  std::unordered_set<std::size_t> written;
  for (const std::string& id : ids) {
    const auto found = m_graphOf.find(id);
    if (found == m_graphOf.end() || !written.insert(found->second).second) continue;
    WriteGraph(json, m_dataset.graphs[found->second]);
  }
  json.EndArray().EndObject();
  return std::move(json).Text();
}

}  // namespace mockplm

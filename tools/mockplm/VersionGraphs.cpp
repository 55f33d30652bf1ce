/*
 * Turns a request body into a list of ids, and the graphs those ids belong to into a JSON answer.
 * GraphIndex maps each id to a position in the dataset; Answer collects the graphs in request
 * order and hands them to GraphsAnswer, which writes them out version by version. The filler
 * members come from the ids and positions alone, with no clock or random source.
 */
#include "VersionGraphs.h"

#include <simdjson.h>

#include <string_view>
#include <unordered_set>

#include "JsonWriter.h"

namespace mockplm {

namespace {

// The members a real server adds around the ids, about 500 bytes a version of 32-digit ids;
// the client must skip them. Their values follow from the ids, so an answer is the same
// from run to run.
constexpr std::string_view kTitles[] = {"Bracket assembly", "Housing cover", "Drive shaft", "Mounting plate",
                                        "Sensor harness"};
constexpr std::string_view kPastStates[] = {"FROZEN", "RELEASED", "OBSOLETE"};
constexpr std::string_view kOwners[] = {"j.doe", "a.martin", "k.tanaka", "l.schmidt"};

// A base-31 hash, wrapping on overflow: "ab" gives 97 * 31 + 98 = 3105. The cast keeps bytes above
// 127 from depending on whether char is signed.
std::size_t Salt(std::string_view id) {
  std::size_t salt = 0;
  for (const char c : id) salt = salt * 31 + static_cast<unsigned char>(c);
  return salt;
}

// Index 0 gives "A.1" and 25 gives "Z.1"; 26 starts again at "A.1".
std::string Revision(std::size_t index) { return std::string(1, static_cast<char>('A' + index % 26)) + ".1"; }

// The remainders keep the day in 10 to 27 and the minute in 10 to 59, so both have two digits
// without padding. Stamp(0, 7) gives "2025-11-10T08:17:22.000Z".
std::string Stamp(std::size_t day, std::size_t minute) {
  return "2025-11-" + std::to_string(10 + day % 18) + "T08:" + std::to_string(10 + minute % 50) + ":22.000Z";
}

std::string Title(std::string_view id, std::size_t salt) {
  return std::string(kTitles[salt % std::size(kTitles)]) + " " + std::string(id.substr(0, 4));
}

// The item takes the revision letter of its last version. A graph without versions uses index 0,
// because size() - 1 would wrap around to a huge number.
void WriteItem(JsonWriter& json, const Graph& graph) {
  json.Key("item")
      .BeginObject()
      .Member("vid", graph.vid)
      .Member("type", "VPMReference")
      .Member("name", "prd-" + graph.vid.substr(0, 8))
      .Member("title", Title(graph.vid, Salt(graph.vid)))
      .Member("revision", Revision(graph.versions.empty() ? 0 : graph.versions.size() - 1))
      .Member("state", "IN_WORK")
      .Member("organization", "Engineering")
      .Member("collabspace", "Standard")
      .EndObject();
}

void WriteAncestors(JsonWriter& json, const Version& version) {
  json.Key("ancestors").BeginArray();
  for (const Ancestor& ancestor : version.ancestors) {
    json.BeginObject().Member("id", ancestor.id).Member("semantic", ancestor.semantic).EndObject();
  }
  json.EndArray();
}

// The position in the graph decides the revision, the dates, the neighbours and whether the
// version is the last; the salt of the id picks the other varying values.
void WriteVersion(JsonWriter& json, const Graph& graph, std::size_t index) {
  const Version& version = graph.versions[index];
  const bool last = index + 1 == graph.versions.size();
  const std::size_t salt = Salt(version.id);
  json.BeginObject()
      .Member("id", version.id)
      .Member("type", "VPMReference")
      .Member("name", "prd-" + graph.vid.substr(0, 8))
      .Member("title", Title(version.id, salt))
      .Member("revision", Revision(index))
      .Member("state", last ? std::string_view("IN_WORK") : kPastStates[salt % std::size(kPastStates)])
      .Member("owner", kOwners[salt % std::size(kOwners)])
      .Member("organization", "Engineering")
      .Member("created", Stamp(index, salt))
      .Member("modified", Stamp(index + 1, salt + 7))
      .Member("isLastVersion", last)
      .Key("copyFrom")
      .Null()
      .Key("adjacentVersions")
      .BeginArray();
  // Neighbours are the versions just before and after in the list: the middle one of three lists
  // two ids, and a lone version leaves the array empty.
  if (index > 0) json.BeginObject().Member("id", graph.versions[index - 1].id).EndObject();
  if (!last) json.BeginObject().Member("id", graph.versions[index + 1].id).EndObject();
  json.EndArray();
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
  // A failed lookup passes its error along the chain, so a root that is no object, a missing
  // member and a wrong type all end here.
  if (root["graphRequests"].get_array().get(requests) != simdjson::SUCCESS) return std::nullopt;
  std::vector<std::string> ids;
  for (const simdjson::dom::element request : requests) {
    std::string_view id;
    // One bad entry rejects the whole body, while an empty array is valid and gives an empty list.
    if (request["id"].get_string().get(id) != simdjson::SUCCESS) return std::nullopt;
    // Copies the text, because `id` points into memory the parser owns and frees on return.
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
  // emplace leaves an existing key alone, which is what gives the earlier entries their priority.
  for (std::size_t graph = 0; graph < dataset.graphs.size(); ++graph) m_graphOf.emplace(dataset.graphs[graph].vid, graph);
}

std::string GraphsAnswer(const std::vector<const Graph*>& graphs) {
  JsonWriter json;
  json.BeginObject().Key("graphs").BeginArray();
  for (const Graph* graph : graphs) WriteGraph(json, *graph);
  json.EndArray().EndObject();
  return std::move(json).Text();
}

std::string GraphIndex::Answer(const std::vector<std::string>& ids) const {
  std::vector<const Graph*> graphs;
  std::unordered_set<std::size_t> written;
  for (const std::string& id : ids) {
    const auto found = m_graphOf.find(id);
    // Duplicates are judged by graph, not by id: two version ids of one graph, or a version id and
    // its vid, give one entry. Unknown ids are skipped, so a request with none known gets an empty
    // "graphs" array.
    if (found == m_graphOf.end() || !written.insert(found->second).second) continue;
    graphs.push_back(&m_dataset.graphs[found->second]);
  }
  return GraphsAnswer(graphs);
}

}  // namespace mockplm

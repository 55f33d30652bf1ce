// The one writer of dataset files: what LoadDataset reads back.
#include "JsonWriter.h"
#include "MockPlmServer.h"

namespace mockplm {

std::string DatasetJson(const Dataset& dataset) {
  JsonWriter json;
  json.BeginObject().Key("graphs").BeginArray();
  for (const Graph& graph : dataset.graphs) {
    json.BeginObject().Member("vid", graph.vid).Key("versions").BeginArray();
    for (const Version& version : graph.versions) {
      json.BeginObject().Member("id", version.id);
      // An empty list leaves the member out: a graph "g" whose one version "v" has no ancestors
      // gives {"graphs":[{"vid":"g","versions":[{"id":"v"}]}]}.
      if (!version.ancestors.empty()) {
        json.Key("ancestors").BeginArray();
        for (const Ancestor& ancestor : version.ancestors)
          json.BeginObject().Member("id", ancestor.id).Member("semantic", ancestor.semantic).EndObject();
        json.EndArray();
      }
      json.EndObject();
    }
    json.EndArray().EndObject();
  }
  json.EndArray().EndObject();
  // The rvalue call moves the built text out instead of copying it, so it must come last.
  return std::move(json).Text();
}

}  // namespace mockplm

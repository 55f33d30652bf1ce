// The server's datasets: read from a JSON file, or the built-in one of the demo.
#include <simdjson.h>

#include <stdexcept>

#include "MockPlmServer.h"

namespace mockplm {

namespace {

using simdjson::dom::array;
using simdjson::dom::element;

// Turns one JSON file into a Dataset. The private readers follow the nesting of the JSON, and the
// first missing or mistyped member ends the whole read with an exception, so a caller never gets a
// half-filled Dataset.
class DatasetReader {
 public:
  explicit DatasetReader(std::string path) : m_path(std::move(path)) {}

  Dataset Read() {
    // The element points into memory owned by m_parser, so m_parser must not load again while
    // elements are in use.
    element root;
    if (m_parser.load(m_path).get(root) != simdjson::SUCCESS) Fail("not a readable JSON file");
    Dataset dataset;
    for (const element graph : Array(root, "graphs")) dataset.graphs.push_back(ReadGraph(graph));
    return dataset;
  }

 private:
  // Being noreturn, it lets Array and String use their value after the check without another
  // branch.
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("dataset " + m_path + ": " + what);
  }

  array Array(element parent, const char* name) const {
    array value;
    // simdjson carries a failed lookup through the chain, so an absent member and one of another
    // type end in the same error.
    if (parent[name].get_array().get(value) != simdjson::SUCCESS) Fail(std::string("no array \"") + name + "\"");
    return value;
  }

  std::string String(element parent, const char* name) const {
    std::string_view value;
    if (parent[name].get_string().get(value) != simdjson::SUCCESS) Fail(std::string("no string \"") + name + "\"");
    // The view lies in the parser's buffer; the copy lets the Dataset outlive the reader.
    return std::string(value);
  }

  Graph ReadGraph(element graph) const {
    Graph result{String(graph, "vid"), {}};
    for (const element version : Array(graph, "versions")) result.versions.push_back(ReadVersion(version));
    return result;
  }

  Version ReadVersion(element version) const {
    Version result{String(version, "id"), {}};
    // A version without ancestors is a first version; the member may be left out.
    if (version["ancestors"].error() == simdjson::NO_SUCH_FIELD) return result;
    // Reached for a member that is present, so "ancestors": null fails here, while leaving the
    // member out does not.
    for (const element ancestor : Array(version, "ancestors")) {
      result.ancestors.push_back({String(ancestor, "id"), String(ancestor, "semantic")});
    }
    return result;
  }

  std::string m_path;
  simdjson::dom::parser m_parser;
};

}  // namespace

// The temporary reader, and its parser with it, lives until Read has returned.
Dataset LoadDataset(const std::string& path) { return DatasetReader(path).Read(); }

Dataset SampleDataset() {
  // Three graphs: a chain of three versions, a copy of a first version, a lone version.
  const std::string v1 = "2D6C1A9E00004F1866A1B0C300000101";
  const std::string v2 = "2D6C1A9E00004F1866A1B0C300000102";
  const std::string v3 = "2D6C1A9E00004F1866A1B0C300000103";
  const std::string w1 = "7F0E3B5200002C4A66A1B0C400000201";
  const std::string w2 = "7F0E3B5200002C4A66A1B0C400000202";
  const std::string x1 = "B94D72E100003E7766A1B0C500000301";
  return Dataset{{
      Graph{"2D6C1A9E00004F1866A1B0C3000001F0",
            {Version{v1, {}}, Version{v2, {{v1, "Revision"}}}, Version{v3, {{v2, "Revision"}}}}},
      Graph{"7F0E3B5200002C4A66A1B0C4000002F0", {Version{w1, {}}, Version{w2, {{w1, "Duplicate"}}}}},
      Graph{"B94D72E100003E7766A1B0C5000003F0", {Version{x1, {}}}},
  }};
}

Dataset LoadDatasetOrSample(const std::string& path) { return path.empty() ? SampleDataset() : LoadDataset(path); }

}  // namespace mockplm

// The version-graph resource's work: reading a request body and writing the answer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "MockPlmServer.h"

namespace mockplm {

// The requested ids of `{"graphRequests":[{"id":".."},..]}`; nothing for any other body.
std::optional<std::vector<std::string>> ParseGraphRequest(const std::string& body);

// `{"graphs":[..]}` listing `graphs` in their order, each version with the members a real
// server adds around the few a client reads: about 500 bytes a version of 32-digit ids.
std::string GraphsAnswer(const std::vector<const Graph*>& graphs);

class GraphIndex {
 public:
  // Keeps a reference: `dataset` must outlive the index.
  explicit GraphIndex(const Dataset& dataset);

  // `{"graphs":[..]}`: the graph of each known id, each graph once, in request order.
  std::string Answer(const std::vector<std::string>& ids) const;

 private:
  const Dataset& m_dataset;
  std::unordered_map<std::string, std::size_t> m_graphOf;
};

}  // namespace mockplm

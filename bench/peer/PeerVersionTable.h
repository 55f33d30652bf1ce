// The peer: the version table a C++ developer would write by hand, to compare against.
//
// nlohmann::json parses the answer; rows live in a std::unordered_map keyed on the id, and
// two std::unordered_multimap answer the lookups by graph and by ancestor. Same rules as
// the module: the first listing of an id wins, a version without "ancestors" is marked "NA".
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace qorpeer {

struct Row {
  std::string id;
  std::string ancestorPLMID;
  std::string semantic;
  std::string graphId;
};

class PeerVersionTable {
 public:
  // Adds the versions of one answer; false when it is not a version-graph answer.
  bool Load(const std::string& answer);

  // The ids of every version in the graph of `id`; empty when `id` is not stored.
  std::vector<std::string> AllVersions(const std::string& id) const;
  // Whether `id` is stored without ancestor.
  bool IsFirstVersion(const std::string& id) const;
  // The graph id of each of `ids`; empty when one is not stored.
  std::vector<std::string> FirstVersions(const std::vector<std::string>& ids) const;

  std::size_t Size() const { return m_rows.size(); }

 private:
  std::unordered_map<std::string, Row> m_rows;
  std::unordered_multimap<std::string, std::string> m_byGraph;
  std::unordered_multimap<std::string, std::string> m_byAncestor;
};

}  // namespace qorpeer

/*
 * Turns version-graph answers into rows keyed on version id, with multimaps from graph and
 * ancestor to ids. Load fills all three together and adds to what earlier calls stored. The
 * lookups begin at the row of an id, and AllVersions goes on from its graph id to the ids listed
 * under it.
 */
#include "PeerVersionTable.h"

#include <nlohmann/json.hpp>

namespace qorpeer {

bool PeerVersionTable::Load(const std::string& answer) {
  const nlohmann::json root = nlohmann::json::parse(answer, nullptr, false);
  if (root.is_discarded() || !root.contains("graphs")) return false;
  for (const nlohmann::json& graph : root["graphs"]) {
    const std::string graphId = graph.at("item").at("vid").get<std::string>();
    for (const nlohmann::json& version : graph.at("versions")) {
      std::string id = version.at("id").get<std::string>();
      // Skipping before the multimaps are touched keeps each id in them once, even when a later
      // answer lists it again.
      if (m_rows.count(id) != 0) continue;
      Row row{id, "NA", "NA", graphId};
      if (version.contains("ancestors")) {
        const nlohmann::json& first = version["ancestors"].at(0);
        row.ancestorPLMID = first.at("id").get<std::string>();
        row.semantic = first.at("semantic").get<std::string>();
      }
      // The multimaps copy the id and the ancestor first, because the last line moves both id and
      // row away.
      m_byGraph.emplace(graphId, id);
      m_byAncestor.emplace(row.ancestorPLMID, id);
      m_rows.emplace(std::move(id), std::move(row));
    }
  }
  return true;
}

std::vector<std::string> PeerVersionTable::AllVersions(const std::string& id) const {
  std::vector<std::string> ids;
  const auto row = m_rows.find(id);
  if (row == m_rows.end()) return ids;
  const auto [first, last] = m_byGraph.equal_range(row->second.graphId);
  for (auto it = first; it != last; ++it) ids.push_back(it->second);
  return ids;
}

bool PeerVersionTable::IsFirstVersion(const std::string& id) const {
  const auto row = m_rows.find(id);
  return row != m_rows.end() && row->second.ancestorPLMID == "NA";
}

std::vector<std::string> PeerVersionTable::FirstVersions(const std::vector<std::string>& ids) const {
  std::vector<std::string> graphs;
  graphs.reserve(ids.size());
  for (const std::string& id : ids) {
    const auto row = m_rows.find(id);
    // One unknown id discards the graph ids already collected, so a non-empty result matches ids
    // position by position.
    if (row == m_rows.end()) return {};
    graphs.push_back(row->second.graphId);
  }
  return graphs;
}

}  // namespace qorpeer

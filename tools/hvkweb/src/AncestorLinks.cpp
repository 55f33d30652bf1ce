/*
 * Parses a version-graph answer into a DOM and walks its graphs, versions and ancestors down to
 * one link per pair of ids. The two helpers turn a missing or wrongly typed member into an empty
 * text or no visit, so a malformed part is skipped while the rest still counts.
 */
#include "AncestorLinks.h"

#include <simdjson.h>

#include <functional>
#include <unordered_set>
#include <utility>

namespace hvkweb {

namespace {

using simdjson::dom::element;

std::string_view StringMember(element object, const char* name) {
  std::string_view text;
  return object[name].get_string().get(text) == simdjson::SUCCESS ? text : std::string_view();
}

// Iterates the array `name` of `parent`; nothing when there is none.
template <class Visit>
void ForEach(element parent, const char* name, Visit visit) {
  simdjson::dom::array items;
  if (parent[name].get_array().get(items) != simdjson::SUCCESS) return;
  for (const element item : items) visit(item);
}

// A link as views into the parsed answer, which outlives the set.
using LinkView = std::pair<std::string_view, std::string_view>;

struct LinkViewHash {
  std::size_t operator()(const LinkView& link) const {
    // The factor makes the order count, so that a link and its reverse do not hash alike by
    // design.
    const std::hash<std::string_view> hash;
    return hash(link.first) * 31 + hash(link.second);
  }
};

}  // namespace

std::vector<AncestorLink> AncestorLinks(std::string_view answer) {
  std::vector<AncestorLink> links;
  std::unordered_set<LinkView, LinkViewHash> seen;
  simdjson::dom::parser parser;
  element root;
  // The padded copy ends with this statement, but the DOM keeps its strings in the parser, so the
  // views taken below stay valid.
  if (parser.parse(simdjson::padded_string(answer)).get(root) != simdjson::SUCCESS) return links;
  ForEach(root, "graphs", [&](element graph) {
    ForEach(graph, "versions", [&](element version) {
      const std::string_view id = StringMember(version, "id");
      if (id.empty()) return;
      ForEach(version, "ancestors", [&](element ancestor) {
        const std::string_view from = StringMember(ancestor, "id");
        // The semantic is not part of the key: for the same two ids, the first entry's semantic is
        // kept.
        if (from.empty() || !seen.emplace(from, id).second) return;
        links.push_back({std::string(from), std::string(id), std::string(StringMember(ancestor, "semantic"))});
      });
    });
  });
  return links;
}

}  // namespace hvkweb

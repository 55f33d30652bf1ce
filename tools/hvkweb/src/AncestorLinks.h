// The ancestor links of a version-graph answer: which version each version came from.
//
// The version service answers no question about them, so hvkweb reads them from the
// answer bodies that the module received: the exchange log's kept POST answers, or the
// answer of the simulator file in a replay.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hvkweb {

struct AncestorLink {
  std::string ancestor;
  std::string version;
  // How the version came from its ancestor, such as "Revision"; may be empty.
  std::string semantic;

  bool operator==(const AncestorLink&) const = default;
};

// One link per entry of each version's "ancestors" in `{"graphs":[{"versions":[{"id":..,
// "ancestors":[{"id":..,"semantic":..}]}]}]}`, in the answer's order, repeats left out.
// Whatever is not of that shape gives no link; a body that is no JSON gives none at all.
// The answer is walked where it lies: no copy of it, no document.
std::vector<AncestorLink> AncestorLinks(std::string_view answer);

}  // namespace hvkweb

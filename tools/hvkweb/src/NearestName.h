// The name that a person most likely meant when they mistyped one: for "did you mean".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hvkweb {

// The edit distance of `a` and `b`: insertions, deletions, substitutions and swaps of
// two neighbours, each counting one.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The first of `names` nearest to `typed`, when it is close enough to be what was meant:
// at most two edits, and fewer than a third of the longer name. Else empty.
std::string NearestName(std::string_view typed, const std::vector<std::string>& names);

}  // namespace hvkweb

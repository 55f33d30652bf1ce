/*
 * Scores each candidate by its edit distance to the typed word and keeps the best one that also
 * passes a limit scaled to the word's length.
 */
#include "NearestName.h"

#include <algorithm>

namespace hvkweb {

namespace {

constexpr std::size_t kMostEdits = 2;

bool CloseEnough(std::size_t distance, std::string_view typed, std::string_view name) {
  // With whole numbers, one edit needs a longer name of at least 4 characters and two edits at
  // least 7.
  return distance <= kMostEdits && 3 * distance < std::max(typed.size(), name.size());
}

}  // namespace

std::size_t EditDistance(std::string_view a, std::string_view b) {
  // Three rows of the table: two back for the swaps.
  std::vector<std::size_t> before(b.size() + 1);
  std::vector<std::size_t> previous(b.size() + 1);
  std::vector<std::size_t> current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        current[j] = std::min(current[j], before[j - 2] + 1);
    }
    // Rotates the rows without copying: before becomes row i-1, previous row i, and current a
    // stale row that the next round overwrites from column 0 on.
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

std::string NearestName(std::string_view typed, const std::vector<std::string>& names) {
  std::string nearest;
  std::size_t best = kMostEdits + 1;
  for (const std::string& name : names) {
    const std::size_t distance = EditDistance(typed, name);
    // The strict comparison keeps the earlier name on a tie.
    if (distance < best && CloseEnough(distance, typed, name)) {
      best = distance;
      nearest = name;
    }
  }
  return nearest;
}

}  // namespace hvkweb

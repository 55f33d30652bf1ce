// A list without its repeats, each item where it first stands: one hash-set lookup an
// item, so a million ids cost a million lookups, and the set holds pointers, not copies.
#pragma once

#include <cstddef>
#include <functional>
#include <unordered_set>
#include <vector>

namespace hvkweb {

// The items where they first stand, as pointers into `items`.
template <class T, class Hash = std::hash<T>, class Equal = std::equal_to<T>>
std::vector<const T*> FirstOfEach(const std::vector<T>& items) {
  struct HashOf {
    std::size_t operator()(const T* item) const { return Hash{}(*item); }
  };
  struct EqualValues {
    bool operator()(const T* a, const T* b) const { return Equal{}(*a, *b); }
  };
  std::unordered_set<const T*, HashOf, EqualValues> seen;
  seen.reserve(items.size());
  std::vector<const T*> unique;
  for (const T& item : items) {
    if (seen.insert(&item).second) unique.push_back(&item);
  }
  return unique;
}

template <class T, class Hash = std::hash<T>, class Equal = std::equal_to<T>>
std::vector<T> WithoutRepeats(const std::vector<T>& items) {
  std::vector<T> unique;
  for (const T* item : FirstOfEach<T, Hash, Equal>(items)) unique.push_back(*item);
  return unique;
}

}  // namespace hvkweb

// A list without its repeats, each item where it first stands: one hash lookup an item, so
// a million ids cost a million lookups, in an open-addressing table of pointers to the
// items, so that an item costs neither a copy nor an allocation.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace hvkweb {

// The items where they first stand, as pointers into `items`.
template <class T, class Hash = std::hash<T>, class Equal = std::equal_to<T>>
std::vector<const T*> FirstOfEach(const std::vector<T>& items) {
  struct Slot {
    std::size_t hash = 0;
    const T* item = nullptr;
  };
  // At most half full, so that a probe ends soon.
  std::size_t capacity = 16;
  while (capacity < 2 * items.size()) capacity *= 2;
  std::vector<Slot> slots(capacity);
  std::vector<const T*> unique;
  for (const T& item : items) {
    const std::size_t hash = Hash{}(item);
    for (std::size_t i = hash & (capacity - 1);; i = (i + 1) & (capacity - 1)) {
      Slot& slot = slots[i];
      if (slot.item == nullptr) {
        slot = {hash, &item};
        unique.push_back(&item);
        break;
      }
      if (slot.hash == hash && Equal{}(*slot.item, item)) break;
    }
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

// The least a set of ids costs, for the limits that the module's presence and repeat tests are
// measured against: open addressing with linear probing in a power-of-two table at most half
// full (measured faster here than std::unordered_set<std::string_view>). A slot is eight bytes,
// the text's hash and its index; the texts stay where they lie and are read back through
// `textOf(index)`, so a probe that meets another text mostly stops at the hash.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace qorbench {

template <class TextOf>
class OpenIdSet {
 public:
  static uint32_t Hash(std::string_view id) {
    return static_cast<uint32_t>(std::hash<std::string_view>()(id));
  }

  OpenIdSet(std::size_t capacity, TextOf textOf)
      : m_textOf(textOf), m_slots(std::bit_ceil(2 * capacity + 2)), m_mask(m_slots.size() - 1) {}

  // Adds the text of `index`, whose hash is `hash`; false when an equal text is in already.
  bool Insert(uint32_t index, uint32_t hash) {
    const std::string_view text = m_textOf(index);
    for (std::size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
      Slot& slot = m_slots[at];
      if (slot.index == kEmpty) {
        slot = {hash, index};
        return true;
      }
      if (slot.hash == hash && m_textOf(slot.index) == text) return false;
    }
  }

  bool Contains(std::string_view text, uint32_t hash) const {
    for (std::size_t at = hash & m_mask;; at = (at + 1) & m_mask) {
      const Slot& slot = m_slots[at];
      if (slot.index == kEmpty) return false;
      if (slot.hash == hash && m_textOf(slot.index) == text) return true;
    }
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    uint32_t hash = 0;
    uint32_t index = kEmpty;
  };
  TextOf m_textOf;
  std::vector<Slot> m_slots;
  std::size_t m_mask;
};

}  // namespace qorbench

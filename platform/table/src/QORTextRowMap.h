// QORTextRowMap: a hash map from a text to a row number, where the text is not kept in the
// map but read back from the row.
//
// Open addressing with linear probing over (hash, row) slots: a probe looks at a row's
// text only when the hashes agree, and growing needs no text at all. The caller passes
// `textOf(row)`, which gives the text that a row stands for, and the text's QORHashText.
// Nothing is removed but everything at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "QORSameText.h"

namespace qor::internal {

class QORTextRowMap {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // The row that `text` maps to, or kNone.
  template <class TextOf>
  uint32_t Find(uint32_t hash, std::string_view text, const TextOf& textOf) const {
    if (m_slots.empty()) return kNone;
    return m_slots[Probe(hash, text, textOf)].row;
  }

  // Makes room for one more text, so that the next Put cannot fail. Throws std::bad_alloc.
  void Reserve() {
    if ((m_count + 1) * 4 > m_slots.size() * 3) Grow();
  }

  // Maps `text` to `row` and answers the row it mapped to before, or kNone. After Reserve.
  template <class TextOf>
  uint32_t Put(uint32_t hash, std::string_view text, uint32_t row, const TextOf& textOf) noexcept {
    Slot& slot = m_slots[Probe(hash, text, textOf)];
    const uint32_t previous = slot.row;
    if (previous == kNone) ++m_count;
    slot = Slot{hash, row};
    return previous;
  }

  // The slot where `text` is, or where it belongs; valid until the map grows. After Reserve.
  template <class TextOf>
  std::size_t Locate(uint32_t hash, std::string_view text, const TextOf& textOf) const {
    return Probe(hash, text, textOf);
  }
  // The row at a slot that Locate gave, or kNone.
  uint32_t RowAt(std::size_t slot) const { return m_slots[slot].row; }
  // Maps the text that Locate placed at `slot` to `row`.
  void PutAt(std::size_t slot, uint32_t hash, uint32_t row) noexcept {
    if (m_slots[slot].row == kNone) ++m_count;
    m_slots[slot] = Slot{hash, row};
  }

  std::size_t MemoryUsage() const { return m_slots.capacity() * sizeof(Slot); }
  // Slots there are; they move when this changes.
  std::size_t SlotCount() const { return m_slots.size(); }

 private:
  struct Slot {
    uint32_t hash;
    uint32_t row;
  };

  // The slot of `text`, or the empty slot where it belongs. At most three quarters of the
  // slots are used, so the walk ends.
  template <class TextOf>
  std::size_t Probe(uint32_t hash, std::string_view text, const TextOf& textOf) const {
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = m_slots[i];
      if (slot.row == kNone) return i;
      if (slot.hash == hash && QORSameText(textOf(slot.row), text)) return i;
    }
  }

  void Grow() {
    std::vector<Slot> slots(std::max<std::size_t>(16, m_slots.size() * 2), Slot{0, kNone});
    const std::size_t mask = slots.size() - 1;
    for (const Slot& slot : m_slots) {
      if (slot.row == kNone) continue;
      std::size_t i = slot.hash & mask;
      while (slots[i].row != kNone) i = (i + 1) & mask;
      slots[i] = slot;
    }
    m_slots.swap(slots);
  }

  // A power of two in size; empty until the first Reserve.
  std::vector<Slot> m_slots;
  std::size_t m_count = 0;
};

}  // namespace qor::internal

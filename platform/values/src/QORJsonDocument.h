// qor::json::Document: one parsed JSON text, immutable and shared by the values that view it.
//
// The DOM keeps its own copy of every string, so the input is not needed once parsed.
// Documents may be read from many threads at once; the only mutable part, the positions of
// large arrays' elements, is built once per array under a lock. When the last value of a
// document goes, the document becomes its thread's spare: the next parse on that thread
// writes into buffers it has touched before instead of faulting in fresh pages.
#pragma once

#include <simdjson.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "QORResult.h"

namespace qor::json {

// Below this many elements a walk from the start is as quick as a table of positions.
inline constexpr std::size_t kLinearWalkLimit = 16;
// simdjson saturates an array's stored count at this value.
inline constexpr std::size_t kSaturatedCount = 0xFFFFFF;
// Inputs up to this size reuse the thread's parser, buffers and spare document; larger ones
// get their own, freed after, so that a thread keeps no more than a few MiB between calls.
inline constexpr std::size_t kReusableParserLimit = std::size_t{8} << 20;

class Document {
 public:
  // Parses `text` into a new document. `padded` says that SIMDJSON_PADDING bytes after the
  // text may be read, which spares a copy. Negative for anything but one valid JSON text.
  [[nodiscard]] static HRESULT Parse(std::string_view text, bool padded,
                                     std::shared_ptr<const Document>& out) noexcept;

  simdjson::dom::element Root() const noexcept { return m_dom.root(); }
  // Tells this parse from every other one, also of a document made again at the same place.
  uint64_t Stamp() const noexcept { return m_stamp; }
  // Bytes of input the document has room for.
  std::size_t Capacity() const noexcept { return m_dom.capacity(); }
  // Forgets what was read from the last parse, keeping the buffers.
  void Forget() noexcept {
    m_last.store(nullptr, std::memory_order_relaxed);
    m_arrays.clear();
  }

  // Elements of the array `array`.
  std::size_t ArraySize(const simdjson::dom::array& array,
                        const simdjson::dom::element& arrayElement) const noexcept;
  // Element `index` (from 0) of the array; false past its end.
  bool ArrayElement(const simdjson::dom::array& array, const simdjson::dom::element& arrayElement,
                    std::size_t index, simdjson::dom::element& out) const noexcept;

 private:
  // An element's bytes identify it within its document.
  struct ElementKey {
    uint64_t words[2];
    friend bool operator==(const ElementKey& a, const ElementKey& b) {
      return a.words[0] == b.words[0] && a.words[1] == b.words[1];
    }
  };
  struct ElementKeyHash {
    std::size_t operator()(const ElementKey& k) const noexcept {
      return std::hash<uint64_t>()(k.words[0] * 0x9E3779B97F4A7C15ull ^ k.words[1]);
    }
  };
  using Elements = std::vector<simdjson::dom::element>;

  // The positions of all elements of a large array, made on the first call for it.
  const Elements& ElementsOf(const simdjson::dom::array& array,
                             const simdjson::dom::element& arrayElement) const;

  simdjson::dom::document m_dom;
  uint64_t m_stamp = 0;
  using Arrays = std::unordered_map<ElementKey, Elements, ElementKeyHash>;
  mutable std::mutex m_mutex;
  // Entries are made under the lock and never change or move until Forget.
  mutable Arrays m_arrays;
  // The entry asked about last, read without the lock: readers walk one array element after
  // element.
  mutable std::atomic<const Arrays::value_type*> m_last{nullptr};
};

inline std::size_t Document::ArraySize(const simdjson::dom::array& array,
                                       const simdjson::dom::element& arrayElement) const noexcept {
  const std::size_t stored = array.size();
  if (stored < kSaturatedCount) return stored;
  try {
    return ElementsOf(array, arrayElement).size();
  } catch (const std::bad_alloc&) {
    std::size_t count = 0;
    for ([[maybe_unused]] simdjson::dom::element element : array) ++count;
    return count;
  }
}

inline bool Document::ArrayElement(const simdjson::dom::array& array,
                                   const simdjson::dom::element& arrayElement, std::size_t index,
                                   simdjson::dom::element& out) const noexcept {
  if (index >= kLinearWalkLimit) {
    try {
      const Elements& elements = ElementsOf(array, arrayElement);
      if (index >= elements.size()) return false;
      out = elements[index];
      return true;
    } catch (const std::bad_alloc&) {
      // Without memory for the table of positions, walk.
    }
  }
  return !array.at(index).get(out);
}

}  // namespace qor::json

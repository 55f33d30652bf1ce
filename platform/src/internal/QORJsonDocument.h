// qor::json::Document: one parsed JSON text, immutable and shared by the values that view it.
//
// The DOM keeps its own copy of every string, so the input is not needed once parsed.
// Documents may be read from many threads at once; the only mutable part, the positions of
// large arrays' elements, is built once per array under a lock. When the last value of a
// document goes, the document becomes its thread's spare: the next parse on that thread
// writes into buffers it has touched before instead of faulting in fresh pages.
#pragma once

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "QORResult.h"

namespace qor::json {

class Document {
 public:
  // Parses `text` into a new document. `padded` says that SIMDJSON_PADDING bytes after the
  // text may be read, which spares a copy. Negative for anything but one valid JSON text.
  [[nodiscard]] static HRESULT Parse(std::string_view text, bool padded,
                                     std::shared_ptr<const Document>& out) noexcept;

  simdjson::dom::element Root() const noexcept { return m_dom.root(); }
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
  using Arrays = std::unordered_map<ElementKey, Elements, ElementKeyHash>;
  mutable std::mutex m_mutex;
  // Entries are made under the lock and never change or move until Forget.
  mutable Arrays m_arrays;
  // The entry asked about last, read without the lock: readers walk one array element after
  // element.
  mutable std::atomic<const Arrays::value_type*> m_last{nullptr};
};

// Kept private to the one file that parses and reads documents, hence defined here.

namespace detail {

// Below this many elements a walk from the start is as quick as a table of positions.
inline constexpr std::size_t kLinearWalkLimit = 16;
// simdjson saturates an array's stored count at this value.
inline constexpr std::size_t kSaturatedCount = 0xFFFFFF;
// Inputs up to this size reuse the thread's parser and its buffers; larger ones get a parser
// of their own so a single huge answer does not pin its buffers to the thread for good.
inline constexpr std::size_t kReusableParserLimit = std::size_t{16} << 20;

inline simdjson::dom::parser& ThreadParser() {
  thread_local simdjson::dom::parser parser;
  return parser;
}

// The thread's spare document. Its state is a plain value, still readable while the thread's
// other objects are destroyed: 0 before the slot is made, 1 while it lives, 2 once it went.
inline thread_local int t_spareState = 0;

class SpareDocument {
 public:
  SpareDocument() { t_spareState = 1; }
  ~SpareDocument() { t_spareState = 2; }
  SpareDocument(const SpareDocument&) = delete;
  SpareDocument& operator=(const SpareDocument&) = delete;
  std::unique_ptr<Document> document;
};

inline SpareDocument* ThreadSpare() noexcept {
  if (t_spareState == 2) return nullptr;
  thread_local SpareDocument spare;
  return &spare;
}

// Deletes a document, or keeps it as the thread's spare when there is none and its buffers
// are no larger than a thread keeps for good.
struct Recycler {
  void operator()(const Document* document) const noexcept {
    auto* owned = const_cast<Document*>(document);
    SpareDocument* spare = t_spareState == 1 ? ThreadSpare() : nullptr;
    if (spare == nullptr || spare->document || owned->Capacity() > kReusableParserLimit) {
      delete owned;
      return;
    }
    owned->Forget();
    spare->document.reset(owned);
  }
};

inline std::unique_ptr<Document> NewOrSpareDocument() {
  if (SpareDocument* spare = ThreadSpare(); spare != nullptr && spare->document) {
    return std::move(spare->document);
  }
  return std::make_unique<Document>();
}

}  // namespace detail

inline HRESULT Document::Parse(std::string_view text, bool padded,
                               std::shared_ptr<const Document>& out) noexcept {
  out.reset();
  if (text.empty()) return E_FAIL;
  try {
    std::unique_ptr<Document> doc = detail::NewOrSpareDocument();
    simdjson::dom::element root;
    auto parse = [&](simdjson::dom::parser& parser) {
      return parser.parse_into_document(doc->m_dom, text.data(), text.size(), !padded).get(root);
    };
    simdjson::error_code error = simdjson::SUCCESS;
    if (text.size() <= detail::kReusableParserLimit) {
      error = parse(detail::ThreadParser());
    } else {
      simdjson::dom::parser own;
      error = parse(own);
    }
    if (error) {
      detail::Recycler()(doc.release());
      return E_FAIL;
    }
    // The holder calls the recycler itself should it fail to be made.
    out = std::shared_ptr<const Document>(doc.release(), detail::Recycler());
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

inline const Document::Elements& Document::ElementsOf(
    const simdjson::dom::array& array, const simdjson::dom::element& arrayElement) const {
  static_assert(sizeof(ElementKey::words) == sizeof(simdjson::dom::element));
  ElementKey key;
  std::memcpy(key.words, &arrayElement, sizeof key.words);
  if (const Arrays::value_type* last = m_last.load(std::memory_order_acquire); last && last->first == key) {
    return last->second;
  }
  std::lock_guard lock(m_mutex);
  auto [it, inserted] = m_arrays.try_emplace(key);
  if (inserted) {
    try {
      it->second.reserve(std::min(array.size(), detail::kSaturatedCount));
      for (simdjson::dom::element element : array) it->second.push_back(element);
    } catch (...) {
      m_arrays.erase(it);
      throw;
    }
  }
  // Elements of an unordered_map keep their place as it grows.
  m_last.store(&*it, std::memory_order_release);
  return it->second;
}

inline std::size_t Document::ArraySize(const simdjson::dom::array& array,
                                       const simdjson::dom::element& arrayElement) const noexcept {
  const std::size_t stored = array.size();
  if (stored < detail::kSaturatedCount) return stored;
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
  if (index >= detail::kLinearWalkLimit) {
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

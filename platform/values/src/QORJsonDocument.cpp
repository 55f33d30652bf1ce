// Parsing into documents, each thread's parser and spare document, and the tables of
// positions of large arrays.
#include "QORJsonDocument.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "QORNoThrow.h"

namespace qor::json {

namespace {

std::atomic<uint64_t> g_stamps{0};

simdjson::dom::parser& ThreadParser() {
  thread_local simdjson::dom::parser parser;
  return parser;
}

// The thread's spare document. Its state is a plain value, still readable while the thread's
// other objects are destroyed: 0 before the slot is made, 1 while it lives, 2 once it went.
thread_local int t_spareState = 0;

class SpareDocument {
 public:
  SpareDocument() { t_spareState = 1; }
  ~SpareDocument() { t_spareState = 2; }
  SpareDocument(const SpareDocument&) = delete;
  SpareDocument& operator=(const SpareDocument&) = delete;
  std::unique_ptr<Document> document;
};

SpareDocument* ThreadSpare() noexcept {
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

std::unique_ptr<Document> NewOrSpareDocument() {
  if (SpareDocument* spare = ThreadSpare(); spare != nullptr && spare->document) {
    return std::move(spare->document);
  }
  return std::make_unique<Document>();
}

}  // namespace

HRESULT Document::Parse(std::string_view text, bool padded,
                               std::shared_ptr<const Document>& out) noexcept {
  out.reset();
  if (text.empty()) return E_FAIL;
  return QORNoThrow([&] {
    std::unique_ptr<Document> doc = NewOrSpareDocument();
    simdjson::dom::element root;
    auto parse = [&](simdjson::dom::parser& parser) {
      return parser.parse_into_document(doc->m_dom, text.data(), text.size(), !padded).get(root);
    };
    simdjson::error_code error = simdjson::SUCCESS;
    if (text.size() <= kReusableParserLimit) {
      error = parse(ThreadParser());
    } else {
      simdjson::dom::parser own;
      error = parse(own);
    }
    if (error) {
      Recycler()(doc.release());
      return error == simdjson::MEMALLOC ? E_OUTOFMEMORY : E_FAIL;
    }
    doc->m_stamp = g_stamps.fetch_add(1, std::memory_order_relaxed) + 1;
    // The holder calls the recycler itself should it fail to be made.
    out = std::shared_ptr<const Document>(doc.release(), Recycler());
    return S_OK;
  });
}

const Document::Elements& Document::ElementsOf(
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
      it->second.reserve(std::min(array.size(), kSaturatedCount));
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

}  // namespace qor::json

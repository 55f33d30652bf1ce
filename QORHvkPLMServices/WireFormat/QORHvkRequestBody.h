// The version-graph request body, the one writer of it: `{ "graphRequests":[` then one
// `{"id": "..."}` item per id, each id JSON-escaped, then `] }`.
//
// Written where it is sent from, each id once and in the caller's order, leaving out the
// empty ones and those the caller already holds; the test for both takes the id's hash
// (QORIOmxFlatTable::KeyHash), made once per id. No state is shared: any thread may call it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "QORIOmxFlatTable.h"
#include "QORJsonEscape.h"
#include "QOROmxArray.h"
#include "QORSameText.h"
#include "QORUnicodeString.h"

namespace qorwire {

namespace body_detail {

constexpr std::string_view kBodyOpening = "{ \"graphRequests\":[";
constexpr std::string_view kItemStart = "{\"id\": \"";
// Every item is followed by a comma; the last one's gives way to the closing text.
constexpr std::string_view kItemEnd = "\"},";
constexpr std::string_view kBodyClosing = "] }";
// The room an item takes for the usual physical id of 32 hex digits.
constexpr std::size_t kUsualItemBytes = kItemStart.size() + 32 + kItemEnd.size();

// The ids appended to a request so far: open addressing over positions in the id list, so
// remembering an id costs no allocation of its own; a slot keeps the id's hash, so a probe
// reads another id only when the hashes agree.
class AppendedIds {
 public:
  explicit AppendedIds(const QOROmxArray<QORUnicodeString>& ids)
      : m_ids(ids),
        m_mask(std::bit_ceil(2 * static_cast<std::size_t>(ids.Size()) + 2) - 1),
        m_slots(std::make_unique_for_overwrite<Slot[]>(m_mask + 1)) {
    // Zero bytes are empty slots; the compilers set them slot by slot otherwise.
    std::memset(m_slots.get(), 0, (m_mask + 1) * sizeof(Slot));
  }

  // Asks for the slot where a probe for `hash` starts, so that it is on its way from memory
  // while other ids are tested.
  void Prefetch(uint32_t hash) const { __builtin_prefetch(&m_slots[hash & m_mask], 1); }

  // False when `id`, the id at `position` (from 1) whose KeyHash is `hash`, was appended
  // already; else remembers it.
  bool Insert(int position, std::string_view id, uint32_t hash) {
    for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
      Slot& slot = m_slots[i];
      if (slot.position == kEmpty) {
        slot = Slot{hash, position};
        return true;
      }
      if (slot.hash == hash && QORSameText(m_ids.GetR(slot.position).View(), id)) return false;
    }
  }

 private:
  static constexpr int kEmpty = 0;
  // Eight bytes a slot, so that as many as can stay in the caches.
  struct Slot {
    uint32_t hash;
    int position;
  };
  const QOROmxArray<QORUnicodeString>& m_ids;
  std::size_t m_mask;
  std::unique_ptr<Slot[]> m_slots;
};

// The ids' hashes, each made a few ids ahead of its tests so that its slot in the repeat set
// is fetched while the ids before it are tested: a large request's slots outgrow the caches.
class HashesAhead {
 public:
  HashesAhead(const QOROmxArray<QORUnicodeString>& ids, const AppendedIds& appended)
      : m_ids(ids), m_appended(appended), m_count(ids.Size()) {
    for (int i = 1; i <= std::min(kAhead, m_count); ++i) Make(i);
  }

  // The hash of the id at `position`, asked for every position in turn from 1.
  uint32_t At(int position) {
    if (position + kAhead <= m_count) Make(position + kAhead);
    return m_hashes[position % kHeld];
  }

 private:
  static constexpr int kAhead = 8;
  static constexpr int kHeld = 16;
  void Make(int position) {
    const uint32_t hash = QORIOmxFlatTable::KeyHash(m_ids.GetR(position).View());
    m_hashes[position % kHeld] = hash;
    m_appended.Prefetch(hash);
  }

  const QOROmxArray<QORUnicodeString>& m_ids;
  const AppendedIds& m_appended;
  const int m_count;
  uint32_t m_hashes[kHeld];
};

// The request body, written where it is sent from: room is claimed ahead (for the usual ids,
// then doubling) and what is left over is cut off once the body is closed, so an item costs
// one test for room and the copies of its pieces.
class BodyText {
 public:
  explicit BodyText(std::size_t expected) : m_at(m_text.Extend(expected)), m_end(m_at + expected) {
    Put(kBodyOpening);
  }

  void PutItem(std::string_view id) {
    if (qor::json::IsPlain(id)) {
      PutPlainItem(id);
    } else {
      // Escaped, so no id can change the request.
      Put(kItemStart);
      qor::json::AppendEscaped(id, [this](std::string_view piece) { Put(piece); });
      Put(kItemEnd);
    }
    m_items = true;
  }

  QORUnicodeString Close() && {
    if (m_items) --m_at;
    Put(kBodyClosing);
    m_text.Truncate(Used());
    return std::move(m_text);
  }

 private:
  void PutPlainItem(std::string_view id) {
    const std::size_t size = kItemStart.size() + id.size() + kItemEnd.size();
    char* out = Room(size);
    std::memcpy(out, kItemStart.data(), kItemStart.size());
    std::memcpy(out + kItemStart.size(), id.data(), id.size());
    std::memcpy(out + kItemStart.size() + id.size(), kItemEnd.data(), kItemEnd.size());
    m_at += size;
  }
  void Put(std::string_view piece) {
    std::memcpy(Room(piece.size()), piece.data(), piece.size());
    m_at += piece.size();
  }
  char* Room(std::size_t bytes) {
    if (static_cast<std::size_t>(m_end - m_at) < bytes) Grow(bytes);
    return m_at;
  }
  void Grow(std::size_t bytes) {
    const std::size_t used = Used();
    const std::size_t claimed = m_text.GetLengthInByte();
    const std::size_t more = std::max(bytes, claimed);
    // Extend may move the text, which it copies whole.
    char* const added = m_text.Extend(more);
    m_at = added - claimed + used;
    m_end = added + more;
  }
  std::size_t Used() const { return static_cast<std::size_t>(m_at - m_text.ConvertToChar()); }

  QORUnicodeString m_text;
  char* m_at;
  char* m_end;
  bool m_items = false;
};

}  // namespace body_detail

// The request body for `ids` (positions 1 to size), each once, in their order; `known(id,
// hash)`, with the id's KeyHash, answers whether an id is left out as already held.
template <class Known>
QORUnicodeString VersionGraphRequestBody(const QOROmxArray<QORUnicodeString>& ids, Known&& known) {
  using namespace body_detail;
  const int count = ids.Size();
  BodyText body(kBodyOpening.size() + static_cast<std::size_t>(count) * kUsualItemBytes + kBodyClosing.size());
  AppendedIds appended(ids);
  HashesAhead hashes(ids, appended);
  for (int i = 1; i <= count; ++i) {
    // One hash serves the caller's test and the test for repeats.
    const uint32_t hash = hashes.At(i);
    const std::string_view id = ids.GetR(i).View();
    // An empty id names nothing; as a text it stands in every body, which leaves it out.
    if (id.empty()) continue;
    if (known(id, hash) || !appended.Insert(i, id, hash)) continue;
    body.PutItem(id);
  }
  return std::move(body).Close();
}

}  // namespace qorwire

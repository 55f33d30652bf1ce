// QORCharArena: append-only storage for many small texts, addressed by 32-bit offsets.
//
// Texts go into a few large blocks whose sizes double up to a cap, so the number of heap
// blocks grows with the logarithm of the content and then by one per several MiB, never
// per text. A text never spans two blocks and never moves. Offsets are virtual: a table of
// 64 KiB pages maps them to the bytes, so a text is found in constant time whatever block
// holds it. The arena holds at most 4 GiB. The blocks are counted: whoever holds Keeper()
// keeps the texts stored so far readable, also once the arena is cleared.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace qor::internal {

class QORCharArena {
 public:
  QORCharArena() = default;
  // Copies would share the blocks they appear to own.
  QORCharArena(const QORCharArena&) = delete;
  QORCharArena& operator=(const QORCharArena&) = delete;

  // Copies `text` in and sets `offset` to where it begins. False when the 4 GiB are used
  // up. Throws std::bad_alloc, leaving the arena as it was.
  bool Store(std::string_view text, uint32_t& offset) {
    offset = 0;
    if (text.empty()) return true;
    if (m_end - m_next < text.size() && !AddBlock(text.size())) return false;
    offset = static_cast<uint32_t>(m_next);
    std::memcpy(Address(offset), text.data(), text.size());
    m_next += text.size();
    return true;
  }

  std::string_view View(uint32_t offset, uint32_t length) const {
    if (length == 0) return std::string_view();
    return std::string_view(Address(offset), length);
  }

  // Bytes of the blocks, used or not, and of the tables that reach them.
  std::size_t MemoryUsage() const {
    return m_capacity + (m_blocks ? m_blocks->capacity() * sizeof((*m_blocks)[0]) : 0) +
           m_pages.capacity() * sizeof(m_pages[0]);
  }

  // Keeps the blocks, and so every text stored until then, alive; empty before the first.
  const std::shared_ptr<const void>& Keeper() const { return m_keeper; }

  void Clear() {
    m_blocks = nullptr;
    m_keeper.reset();
    std::vector<char*>().swap(m_pages);
    m_next = m_end = 0;
    m_blockSize = kFirstBlock;
    m_capacity = 0;
  }

 private:
  static constexpr unsigned kPageBits = 16;
  static constexpr uint64_t kPageSize = uint64_t{1} << kPageBits;
  static constexpr uint64_t kSpace = uint64_t{1} << 32;
  static constexpr uint64_t kFirstBlock = kPageSize;
  static constexpr uint64_t kMaxBlock = uint64_t{4} << 20;

  char* Address(uint32_t offset) const {
    return m_pages[offset >> kPageBits] + (offset & (kPageSize - 1));
  }

  template <class T>
  static void ReserveFor(std::vector<T>& v, std::size_t more) {
    const std::size_t needed = v.size() + more;
    if (v.capacity() < needed) v.reserve(std::max(needed, v.capacity() * 2));
  }

  // A new block for at least `bytes`, starting at the next page; the rest of the
  // current block stays unused.
  bool AddBlock(std::size_t bytes) {
    const uint64_t size = std::max(m_blockSize, (bytes + kPageSize - 1) & ~(kPageSize - 1));
    const uint64_t start = uint64_t{m_pages.size()} << kPageBits;
    if (start + size > kSpace) return false;
    const std::size_t pages = static_cast<std::size_t>(size >> kPageBits);
    if (!m_keeper) {
      auto blocks = std::make_shared<Blocks>();
      m_blocks = blocks.get();
      m_keeper = std::move(blocks);
    }
    ReserveFor(m_pages, pages);
    ReserveFor(*m_blocks, 1);
    auto block = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(size));
    for (std::size_t p = 0; p < pages; ++p) m_pages.push_back(block.get() + p * kPageSize);
    m_blocks->push_back(std::move(block));
    m_next = start;
    m_end = start + size;
    m_capacity += static_cast<std::size_t>(size);
    m_blockSize = std::min(m_blockSize * 2, kMaxBlock);
    return true;
  }

  using Blocks = std::vector<std::unique_ptr<char[]>>;
  // The blocks, owned through m_keeper; null before the first.
  Blocks* m_blocks = nullptr;
  std::shared_ptr<const void> m_keeper;
  // Page p of the offsets lives at m_pages[p].
  std::vector<char*> m_pages;
  uint64_t m_next = 0;
  uint64_t m_end = 0;
  uint64_t m_blockSize = kFirstBlock;
  std::size_t m_capacity = 0;
};

}  // namespace qor::internal

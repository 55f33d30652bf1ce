// BodyBuffer: the bytes of an answer body as they arrive, in one buffer from malloc.
//
// It grows in place where the allocator can (large blocks are remapped, not copied), and it
// hands its bytes over as a buffer that QORHttpFreeBuffer releases or as a string, so the
// download of a large answer copies nothing. The bytes are always followed by a NUL, and
// room for the spare bytes asked for (a parser's padding), so the string needs no growing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "HugePages.h"
#include "QORUnicodeString.h"

namespace qor::http {

class BodyBuffer {
 public:
  explicit BodyBuffer(std::size_t spare = 0) : m_spare(spare) {}
  BodyBuffer(BodyBuffer&& other) noexcept
      : m_data(std::exchange(other.m_data, nullptr)),
        m_size(std::exchange(other.m_size, 0)),
        m_capacity(std::exchange(other.m_capacity, 0)),
        m_spare(other.m_spare) {}
  BodyBuffer& operator=(BodyBuffer&& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_spare, other.m_spare);
    return *this;
  }
  BodyBuffer(const BodyBuffer&) = delete;
  BodyBuffer& operator=(const BodyBuffer&) = delete;
  ~BodyBuffer() { std::free(m_data); }

  std::string_view View() const { return std::string_view(m_data ? m_data : "", m_size); }
  std::size_t size() const { return m_size; }

  // Makes room for `bytes` bytes in all, besides the NUL and the spare bytes; false when
  // memory runs out.
  [[nodiscard]] bool Reserve(std::size_t bytes) {
    if (m_data != nullptr && bytes <= m_capacity) return true;
    auto* grown = static_cast<char*>(std::realloc(m_data, bytes + 1 + m_spare));
    if (grown == nullptr) return false;
    // Without it a fresh large answer costs more in page faults than its download.
    AdviseHugePages(grown, bytes + 1 + m_spare);
    m_data = grown;
    m_capacity = bytes;
    return true;
  }

  // Appends `count` bytes; growing, it doubles its room but stays within `ceiling` bytes
  // where the bytes fit in it.
  [[nodiscard]] bool Append(const char* bytes, std::size_t count, std::size_t ceiling = SIZE_MAX) {
    if ((m_data == nullptr || m_size + count > m_capacity) &&
        !Reserve(std::max(m_size + count, std::min(2 * m_capacity, ceiling))))
      return false;
    std::memcpy(m_data + m_size, bytes, count);
    m_size += count;
    m_data[m_size] = '\0';
    return true;
  }

  // Hands the bytes over as a NUL-terminated buffer to release with QORHttpFreeBuffer, and
  // empties this one. Null when memory runs out.
  [[nodiscard]] char* Release(std::size_t& size) {
    if (!Reserve(0)) return nullptr;
    m_data[m_size] = '\0';
    size = std::exchange(m_size, 0);
    m_capacity = 0;
    return std::exchange(m_data, nullptr);
  }

  // Hands the bytes over as a string that has the spare bytes behind its text, and empties
  // this buffer; false, with `text` as it was, when memory runs out.
  [[nodiscard]] bool Release(QORUnicodeString& text) {
    const std::size_t room = m_capacity + m_spare;
    std::size_t size = 0;
    char* block = Release(size);
    if (block == nullptr) return false;
    text = QORUnicodeString::AdoptMalloced(block, size, room);
    return true;
  }

 private:
  char* m_data = nullptr;
  std::size_t m_size = 0;
  std::size_t m_capacity = 0;
  // Kept free behind the NUL.
  std::size_t m_spare = 0;
};

}  // namespace qor::http

#include "HugePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace qor::http {

void AdviseHugePages(void* block, std::size_t bytes) noexcept {
  if (block == nullptr || bytes < kHugePageAdviceBytes) return;
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  // The advice takes whole pages: every page the block touches. A block this large is a mapping
  // of its own, which then keeps one set of flags; advice on a part would split it, and a split
  // mapping cannot grow in place, so realloc would have to copy it.
  const std::uintptr_t first = start & ~(page - 1);
  const std::uintptr_t end = (start + bytes + page - 1) & ~(page - 1);
  // A hint only: without it the block works the same, on small pages.
  (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace qor::http

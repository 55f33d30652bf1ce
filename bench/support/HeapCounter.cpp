/*
 * Replaces the C library's allocation functions with ones that keep a process-wide count of live
 * blocks and pass the work to the __libc_ entry points. A successful allocation adds one and
 * freeing a block takes one off. Under the address or thread sanitizer only two stubs are built.
 */
#include "HeapCounter.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

namespace qorbench {

bool HeapBlocksCounted() { return false; }
long LiveHeapBlocks() { return 0; }

}  // namespace qorbench

#else

#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

// Constant-initialised, so allocations made before static constructors run are counted too.
// Relaxed order is enough because the count guards no other memory.
std::atomic<long> g_live{0};

void* Counted(void* block) {
  if (block != nullptr) g_live.fetch_add(1, std::memory_order_relaxed);
  return block;
}

}  // namespace

namespace qorbench {

bool HeapBlocksCounted() { return true; }
long LiveHeapBlocks() { return g_live.load(std::memory_order_relaxed); }

}  // namespace qorbench

extern "C" {

void* malloc(std::size_t size) { return Counted(__libc_malloc(size)); }

void* calloc(std::size_t count, std::size_t size) { return Counted(__libc_calloc(count, size)); }

void free(void* block) {
  if (block == nullptr) return;
  g_live.fetch_sub(1, std::memory_order_relaxed);
  __libc_free(block);
}

// Null and zero size go through malloc and free above, which adjust the count. If the last call
// fails, the old block stays allocated and the count is still right.
void* realloc(void* block, std::size_t size) {
  if (block == nullptr) return malloc(size);
  if (size == 0) {
    free(block);
    return nullptr;
  }
  // A moved block is still one block.
  return __libc_realloc(block, size);
}

void* memalign(std::size_t alignment, std::size_t size) { return Counted(__libc_memalign(alignment, size)); }

// memalign does the counting; Counted here would count the block twice.
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* block = memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *out = block;
  return 0;
}

void* valloc(std::size_t size) { return memalign(static_cast<std::size_t>(getpagesize()), size); }

void* pvalloc(std::size_t size) {
  const auto page = static_cast<std::size_t>(getpagesize());
  // Rounds up to whole pages: with 4096-byte pages, 5000 gives 9095 / 4096 = 2 pages, 8192 bytes.
  return memalign(page, (size + page - 1) / page * page);
}

}  // extern "C"

#endif

#include "HeapFailure.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#include "QORNoThrow.h"

namespace {

thread_local long t_count = 0;
// Allocations left before the one that fails; 0 means none is set to fail.
thread_local long t_countdown = 0;

void* Allocate(std::size_t size) {
  ++t_count;
  if (t_countdown > 0 && --t_countdown == 0) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept {
  return QORNoThrow(nullptr, nullptr, [size] { return Allocate(size); });
}

}  // namespace

namespace HeapFailure {

void FailNumber(long k) { t_countdown = k > 0 ? k : 0; }

long Count() { return t_count; }

}  // namespace HeapFailure

// The replacements: blocks come from malloc and go back to free, whichever form made them.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

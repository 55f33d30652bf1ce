#include "ProcessHeap.h"

#include <climits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace hvkweb {

void KeepFreedMemory() {
#if defined(__GLIBC__)
  // Refused settings leave the allocator as it was, which is only slower.
  (void)mallopt(M_MMAP_MAX, 0);
  (void)mallopt(M_TRIM_THRESHOLD, INT_MAX);
#endif
}

}  // namespace hvkweb

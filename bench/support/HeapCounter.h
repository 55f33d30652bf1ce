// Counts the heap blocks of the whole process, the module and the platform included.
//
// Linking HeapCounter.cpp into a program replaces malloc and its relatives there with
// counting forwarders to the C library's own allocator. Only the memory benchmark links it.
#pragma once

#include <cstddef>

namespace qorbench {

// Heap blocks allocated and not yet freed.
long LiveHeapBlocks();

}  // namespace qorbench

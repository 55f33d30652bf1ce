// Counts the heap blocks of the whole process, the module and the platform included.
//
// Linking HeapCounter.cpp into a program replaces malloc and its relatives there with
// counting forwarders to the C library's own allocator. Only the memory benchmark links it.
// Under AddressSanitizer or ThreadSanitizer, which own malloc themselves, nothing is counted.
#pragma once

#include <cstddef>

namespace qorbench {

// Whether this build counts heap blocks at all.
bool HeapBlocksCounted();
// Heap blocks allocated and not yet freed; 0 when they are not counted.
long LiveHeapBlocks();

}  // namespace qorbench

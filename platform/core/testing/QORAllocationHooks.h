// Test hooks of the component allocator: make component allocations fail on purpose and
// count them. For tests only; not installed.
#pragma once

#include "QORPlatformExport.h"

namespace QORAllocationHooks {
// Makes the k-th component allocation from now fail (1 = the next); 0 switches it off.
QOR_PLATFORM_API void FailAllocationNumber(long k);
// Makes every component allocation fail until switched off.
QOR_PLATFORM_API void FailAllAllocations(bool on);
// Component allocations made since the process started.
QOR_PLATFORM_API long AllocationCount();
}  // namespace QORAllocationHooks

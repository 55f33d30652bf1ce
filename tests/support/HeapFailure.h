// Makes heap allocations of the calling thread throw std::bad_alloc on purpose, and counts
// them: the heap's counterpart of the component allocator's hooks (QORAllocationHooks.h).
//
// Linking HeapFailure.cpp into a test program replaces the global operator new and delete
// there, for the module and the platform as well. Only the thread that asks is affected, so
// a server on other threads goes on serving.
#pragma once

namespace HeapFailure {
// Makes the k-th allocation of this thread from now throw (1 = the next); 0 switches it off.
void FailNumber(long k);
// Allocations this thread has made so far.
long Count();
}  // namespace HeapFailure

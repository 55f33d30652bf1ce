// How hvkweb's process keeps its heap while it answers one question and ends.
#pragma once

namespace hvkweb {

// Large blocks come from the heap and freed memory stays in it: the answer, its parsed
// document and the version table are tens of megabytes each, and the pages that one of
// them freed serve the next without being faulted in again. For a process that ends once
// the answers are written, not for one that serves.
void KeepFreedMemory();

}  // namespace hvkweb

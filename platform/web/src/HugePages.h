// Advice to back a large block with huge pages where the system allows it.
#pragma once

#include <cstddef>

namespace qor::http {

// Blocks from this size on get the advice: a fresh answer of many megabytes otherwise takes a
// page fault for every 4 KiB written into it. malloc gives blocks this large a mapping of
// their own, so the advice goes with the block; in a program that turned such mappings off it
// marks that part of the heap instead, which is as harmless: huge pages are only a hint.
inline constexpr std::size_t kHugePageAdviceBytes = std::size_t{32} << 20;

// Asks the kernel to back the pages of `bytes` bytes at `block` with huge pages; only a hint:
// the bytes stay as they are, and a system that declines changes nothing.
void AdviseHugePages(void* block, std::size_t bytes) noexcept;

}  // namespace qor::http

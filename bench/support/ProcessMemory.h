// What a process holds in memory, measured where nothing else disturbs it: in a child.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace qorbench {

// Resident bytes of this process, from /proc/self/statm.
std::size_t ResidentBytes();
// Hands the heap's free pages back to the system, so that resident bytes count what is
// kept rather than what the allocator happens to hold on to.
void ReleaseFreeHeap();

// Runs `work` in a forked child and answers the numbers it gave, or nothing when the
// child failed. The parent's memory stays untouched by the work.
std::optional<std::vector<double>> RunInChild(const std::function<std::vector<double>()>& work);

}  // namespace qorbench

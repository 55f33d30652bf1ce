// Work that may not end in time, run in a forked child process that is killed when its
// time is up: for a library that cannot be interrupted from inside. The child has the
// parent's memory as it was at the fork and hands back one text through a pipe.
#pragma once

#include <functional>
#include <string>

namespace hvkweb {

struct ChildAnswer {
  // What the work answered; false also when the child ended without answering.
  bool ok = false;
  // The time ran out and the child was killed.
  bool timedOut = false;
  // The text the work made.
  std::string text;
};

// Runs `work(text)` in a child for at most `seconds` (above 0). The calling thread waits
// for it; the process's other threads are not in the child.
ChildAnswer RunWithin(double seconds, const std::function<bool(std::string&)>& work);

}  // namespace hvkweb

// One line on stderr that shows how a long transfer gets on: redrawn in place while it
// runs, cleared when it ends. Only on a terminal, and only once a transfer has run for
// about a second, so quick exchanges and redirected output show nothing.
//
// It watches through the HTTP client's progress hook from its construction to its
// destruction: the process's (one at a time), or the calling thread's.
#pragma once

#include <string>

#include "QORHttpProgress.h"
#include "StateScope.h"

namespace hvkweb {

class ProgressLine {
 public:
  // Watches when `wanted` and stderr is a terminal; else does nothing.
  explicit ProgressLine(bool wanted, StateScope scope = StateScope::kProcess);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

 private:
  bool m_watching = false;
  StateScope m_scope;
};

// The line's text: the bytes so far, of how many when that is known, and the rate, such as
// "1.5 KiB of 3.0 KiB received (50%), 1.0 KiB/s".
std::string ProgressText(const QORHttpProgress& progress);

}  // namespace hvkweb

// One step of `hvkweb doctor`: its verdict, what it found and, when it failed, the fix;
// printed as one line.
#pragma once

#include <string>

namespace hvkweb {

enum class Verdict {
  kOk,
  // Works, but a person should know (no compression, a small body limit, plain http).
  kWarn,
  kFail,
  // Not tried: an earlier step failed.
  kSkip,
};

struct DoctorStep {
  Verdict verdict = Verdict::kOk;
  // "name resolution", "connection", ...
  std::string name;
  std::string found;
  // Only for a failed or warned step; may be empty.
  std::string fix;
};

// "ok    NAME: FOUND", "FAIL  NAME: FOUND; fix: FIX", with a line feed; what the server
// said made safe for a terminal.
std::string StepLine(const DoctorStep& step);

// Whether the step lets the road pass (ok or warn).
inline bool Passes(const DoctorStep& step) { return step.verdict == Verdict::kOk || step.verdict == Verdict::kWarn; }

}  // namespace hvkweb

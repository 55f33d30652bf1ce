/*
 * Formats a DoctorStep as one terminal line.
 */
#include "DoctorStep.h"

#include "TerminalText.h"

namespace hvkweb {

namespace {

// Each word is padded to four characters, so that the step names line up below each other.
const char* VerdictWord(Verdict verdict) {
  switch (verdict) {
    case Verdict::kOk:
      return "ok  ";
    case Verdict::kWarn:
      return "warn";
    case Verdict::kFail:
      return "FAIL";
    case Verdict::kSkip:
      return "skip";
  }
  return "?   ";
}

}  // namespace

std::string StepLine(const DoctorStep& step) {
  std::string line = std::string(VerdictWord(step.verdict)) + "  " + step.name + ": ";
  AppendTerminalText(line, step.found);
  // A fix left on an ok step is not printed.
  if (!step.fix.empty() && step.verdict != Verdict::kOk) {
    line += "; fix: ";
    AppendTerminalText(line, step.fix);
  }
  return line + "\n";
}

}  // namespace hvkweb

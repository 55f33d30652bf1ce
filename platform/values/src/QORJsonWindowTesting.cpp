/*
 * Forwards the window limit and runs either mark scanner on its own, collecting positions so that
 * the two paths can be compared.
 */
#include "QORJsonWindowTesting.h"

#include "QORJsonScan.h"
#include "QORJsonWindowedText.h"

namespace QORJsonWindowTesting {

// Sets the whole-text limit too, for all threads; 0 restores both defaults.
void SetWindowLimit(std::size_t bytes) { qor::json::SetWindowLimit(bytes); }

std::vector<std::size_t> ScanMarks(std::string_view text, bool blockwise) {
  std::vector<std::size_t> marks;
  auto keep = [&](std::size_t at, char) {
    marks.push_back(at);
    // False would end the scan at this mark.
    return true;
  };
#if QOR_JSON_SCAN_SSE2
  // Without SSE2 the flag is ignored and the byte loop answers both ways.
  if (blockwise) {
    (void)qor::json::ScanMarksBlockwise(text, keep);
    return marks;
  }
#else
  (void)blockwise;
#endif
  (void)qor::json::ScanMarksBytewise(text, keep);
  return marks;
}

}  // namespace QORJsonWindowTesting

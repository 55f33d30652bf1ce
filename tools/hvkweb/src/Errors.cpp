#include "Errors.h"

#include <cstdint>
#include <cstdio>
#include <iostream>

#include "TerminalText.h"

namespace hvkweb {

std::string HexCode(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<std::uint32_t>(hr));
  return text;
}

std::string ErrorLine(std::string_view what, HRESULT hr) {
  // The reason may quote a server's text or the user's: one line, nothing a terminal acts on.
  return "hvkweb: error: " + TerminalText(what) + " (" + HexCode(hr) + ")\n";
}

int ReportError(int exitCode, std::string_view what, HRESULT hr) {
  std::cerr << ErrorLine(what, hr);
  return exitCode;
}

int ReportUsageError(std::string_view what) { return ReportError(kExitUsage, what, E_INVALIDARG); }

}  // namespace hvkweb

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

int ReportError(int exitCode, std::string_view what, HRESULT hr) {
  // The reason may quote a server's text or the user's: one line, nothing a terminal acts on.
  std::cerr << "hvkweb: error: " << TerminalText(what) << " (" << HexCode(hr) << ")\n";
  return exitCode;
}

int ReportUsageError(std::string_view what) { return ReportError(kExitUsage, what, E_INVALIDARG); }

}  // namespace hvkweb

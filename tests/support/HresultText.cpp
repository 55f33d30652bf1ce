/*
 * Formats through unsigned, so a negative code like E_FAIL gives 0x80004005.
 */
#include "HresultText.h"

#include <cstdio>

std::string HresultText(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

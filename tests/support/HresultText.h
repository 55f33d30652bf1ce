// A result code as tests compare it: 0x followed by eight upper-case hex digits.
#pragma once

#include <string>

#include "QORResult.h"

std::string HresultText(HRESULT hr);

// JSON text made into a value for tests that need well-formed input.
#pragma once

#include <string_view>

#include "QOROmxAny.h"

// The value of `text`; a text that does not parse fails the test (and answers an unset value).
QOROmxAny ParseJson(std::string_view text);

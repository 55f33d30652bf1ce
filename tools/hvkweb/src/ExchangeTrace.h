// The text that -v shows of an exchange, in the shape people know from HTTP tools:
// "> " before what was sent, "< " before what came back, "* " before a remark.
#pragma once

#include <string>

#include "QORHttpExchange.h"

namespace hvkweb {

// "> METHOD URL", the header lines sent, the header lines received, then the body sizes
// and the time; the secrets in the headers redacted. Each line ends with a line feed.
std::string TraceExchange(const QORHttpExchange& exchange);

// The remark of a replay: which simulator file answered, or did not.
std::string TraceReplay(const std::string& simulatorFile, bool answered);

}  // namespace hvkweb

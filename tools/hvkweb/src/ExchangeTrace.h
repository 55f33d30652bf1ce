// The text that -v shows of an exchange, in the shape people know from HTTP tools:
// "> " before what was sent, "< " before what came back, "* " before a remark.
#pragma once

#include <string>

#include "QORHttpExchange.h"

namespace hvkweb {

// "> METHOD URL", the header lines sent, the header lines received, then the body sizes
// and the time; the secrets in the headers redacted. Each line ends with a line feed.
std::string TraceExchange(const QORHttpExchange& exchange);

// The remark of a replay that got no answer from `simulatorFile` (one that answered is
// told without -v).
std::string TraceReplayUnanswered(const std::string& simulatorFile);

}  // namespace hvkweb

// The text that -v shows of an exchange, in the shape people know from HTTP tools:
// "> " before what was sent, "< " before what came back, "* " before a remark.
#pragma once

#include <string>

#include "QORHttpExchange.h"

namespace hvkweb {

class KnownSecrets;

// "> METHOD URL", the header lines sent, the header lines received, remarks on how the
// exchange went (protocol, proxy, connection, TLS, a resend, the start of a refused
// answer's body), then the body sizes and the time; the secrets in the headers redacted.
// Each line ends with a line feed.
std::string TraceExchange(const QORHttpExchange& exchange);
// The same, with every value that holds one of `secrets` redacted as well.
std::string TraceExchange(const QORHttpExchange& exchange, const KnownSecrets& secrets);

// The remark of a replay that got no answer from `simulatorFile` (one that answered is
// told without -v).
std::string TraceReplayUnanswered(const std::string& simulatorFile);

// How many bytes of a refused answer's body -v shows.
inline constexpr std::size_t kTracedBodyBytes = 512;

}  // namespace hvkweb

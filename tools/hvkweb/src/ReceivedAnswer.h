// The version-graph answer that the module received, for what its queries do not tell
// (the ancestor links): the body of the last POST in the exchange log when a server was
// asked, the answer line of the simulator file when the exchange was replayed.
#pragma once

#include <string>

namespace hvkweb {

class ExchangeLog;

// The answer body; empty when there was no complete answer with status 200, or no
// simulator file that records one.
std::string ReceivedAnswer(const ExchangeLog& log);

}  // namespace hvkweb

/*
 * Runs one connection's requests in turn, each head bounded by ReadHead before `process` sees it.
 * A head that is not ready, a failed or closing request or a refusal ends the loop; Finish follows
 * regardless.
 */
#include "GuardedServer.h"

namespace mockplm {

bool ServeConnection(Channel& channel, const ClientLimits& limits, std::size_t maxRequests,
                     const std::atomic<socket_t>& listening,
                     const std::function<bool(httplib::Stream&, bool, bool&)>& process) {
  GuardedStream stream(channel, limits);
  bool served = false;
  for (std::size_t left = maxRequests; left > 0 && listening != INVALID_SOCKET; --left) {
    if (stream.ReadHead() != GuardedStream::Head::kReady) break;
    bool closed = false;
    served = process(stream, left == 1, closed);
    if (!served || closed || stream.Refused()) break;
  }
  stream.Finish();
  return served;
}

}  // namespace mockplm

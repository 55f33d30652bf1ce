#include "GuardedServer.h"

#include "GuardedStream.h"

namespace mockplm {

bool GuardedServer::process_and_close_socket(socket_t sock) {
  GuardedStream stream(sock, m_limits);
  bool served = false;
  for (std::size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
    if (stream.ReadHead() != GuardedStream::Head::kReady) break;
    bool closed = false;
    served = process_request(stream, left == 1, closed, nullptr);
    if (!served || closed || stream.Refused()) break;
  }
  stream.Close();
  return served;
}

}  // namespace mockplm

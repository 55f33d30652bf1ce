// cpp-httplib's plain HTTP server with each connection served through a GuardedStream, so
// that the client limits hold before cpp-httplib reads a request: its own reading buffers a
// head of any size and a chunked body of any length.
#pragma once

#include <httplib.h>

#include "ClientLimits.h"

namespace mockplm {

class GuardedServer : public httplib::Server {
 public:
  explicit GuardedServer(const ClientLimits& limits) : m_limits(limits) {}

 private:
  // Serves the connection's requests while it is kept alive, as cpp-httplib's own does.
  bool process_and_close_socket(socket_t sock) override;

  const ClientLimits m_limits;
};

}  // namespace mockplm

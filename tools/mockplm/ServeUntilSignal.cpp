#include "ServeUntilSignal.h"

#include <pthread.h>

#include <csignal>

namespace mockplm {

bool ServeUntilSignal(const Options& options, const std::function<void(const MockPlmServer&)>& listening) {
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  // Nobody reads a program's record of requests; kept, it would grow with every request.
  Options served = options;
  served.recordRequests = false;
  MockPlmServer server(served);
  if (!server.Start()) return false;
  listening(server);
  int received = 0;
  sigwait(&stopSignals, &received);
  server.Stop();
  return true;
}

}  // namespace mockplm

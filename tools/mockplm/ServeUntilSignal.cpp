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

  MockPlmServer server(options);
  if (!server.Start()) return false;
  listening(server);
  int received = 0;
  sigwait(&stopSignals, &received);
  server.Stop();
  return true;
}

}  // namespace mockplm

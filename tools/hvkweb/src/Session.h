// What a command needs to reach the PLM server through the module: the module loaded,
// the HTTP client's settings applied and the connection to "PLM1" registered.
//
// On its way out it forgets the connections and the thread's web manager, so nothing
// of the module outlives the command. One session per process at a time.
#pragma once

#include "ConnectionOptions.h"

namespace hvkweb {

class Session {
 public:
  Session() = default;
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Answers kExitOk, or the exit code of the error that it reported. Without a server
  // it registers nothing, which only a replay accepts.
  int Open(const ConnectionOptions& options);

 private:
  bool m_registered = false;
};

}  // namespace hvkweb

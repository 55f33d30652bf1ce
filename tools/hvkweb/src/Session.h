// What a command needs to reach the PLM server through the module: the module loaded,
// the HTTP client's settings applied and the connection to "PLM1" registered.
//
// On its way out it forgets the connections and the thread's web manager, so nothing
// of the module outlives the command. One session per process at a time; or, in the
// thread's scope, one per thread: its settings, connection and replay then hold for the
// calling thread alone, and the process's replay variables select nothing for it.
#pragma once

#include "ConnectionOptions.h"
#include "StateScope.h"

namespace hvkweb {

class Session {
 public:
  explicit Session(StateScope scope = StateScope::kProcess) : m_scope(scope) {}
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Answers kExitOk, or the exit code of the error that it reported. Without a server
  // it registers nothing, which only a replay accepts.
  int Open(const ConnectionOptions& options);

 private:
  StateScope m_scope;
  bool m_registered = false;
};

}  // namespace hvkweb

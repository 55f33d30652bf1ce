// Whose settings a session, an exchange log and a progress line set: the process's (the
// command line, one question at a time), or the calling thread's alone (a client of one
// thread while clients of other threads ask at the same time).
#pragma once

namespace hvkweb {

enum class StateScope { kProcess, kThread };

}  // namespace hvkweb

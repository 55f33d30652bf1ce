// A loopback port for tests that need a connection refused.
#pragma once

// A port on 127.0.0.1 on which nothing listens: the system picks a free one for a socket
// bound to port 0, which is closed again. Throws std::runtime_error when no socket can be
// bound or read back.
int ClosedLoopbackPort();

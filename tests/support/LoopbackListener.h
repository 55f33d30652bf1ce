// A socket listening on 127.0.0.1 at a free port, for the tests' own small servers.
#pragma once

// The listening socket's descriptor, its port in `port`. Throws std::runtime_error when no
// loopback socket can listen.
int ListenOnLoopback(int backlog, int& port);

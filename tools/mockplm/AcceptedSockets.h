// Ending the connections that a server accepted, so that stopping it does not wait for
// idle kept-alive clients: cpp-httplib lets each worker sit out its keep-alive timeout.
#pragma once

namespace mockplm {

// Shuts down (both ways) every connected TCP socket of this process whose local port is
// `port`: the server side of that port's connections. Their workers then see the end of
// the stream at once. Listening sockets and client sockets are left alone.
void ShutDownAcceptedSockets(int port);

// The descriptor of the accepted socket on local port `port` whose peer is on `peerPort`,
// or -1: the server's side of one client's connection.
int AcceptedSocketOf(int port, int peerPort);

}  // namespace mockplm

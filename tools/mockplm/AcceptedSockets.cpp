/*
 * Finds the server side of this process's TCP connections by walking /proc/self/fd and asking the
 * kernel about each descriptor, so no list of connections has to be kept. Both public functions
 * share that walk and the same socket test: one shuts down every match, the other stops at the
 * match with the wanted peer port.
 */
#include "AcceptedSockets.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace mockplm {

namespace {

int PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  // No real port is negative, so a socket of another family matches none.
  return -1;
}

int PeerPortOf(int fd) {
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return -1;
  return PortOf(peer);
}

bool IsAcceptedOn(int fd, int port) {
  int type = 0;
  int listening = 0;
  socklen_t size = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM) return false;
  size = sizeof listening;
  // The listening socket has the same local port as the connections it accepted; only this flag
  // tells them apart.
  if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || listening != 0) return false;
  sockaddr_storage local{};
  size = sizeof local;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) return false;
  return PortOf(local) == port;
}

template <class Visit>
void ForEachDescriptor(Visit visit) {
  // With the error code, a directory that cannot be opened gives an empty walk instead of an
  // exception.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    if (!visit(std::atoi(entry.path().filename().c_str()))) return;
  }
}

}  // namespace

void ShutDownAcceptedSockets(int port) {
  ForEachDescriptor([port](int fd) {
    // A client socket has an ephemeral local port, so only this server's side matches.
    if (IsAcceptedOn(fd, port)) shutdown(fd, SHUT_RDWR);
    return true;
  });
}

int AcceptedSocketOf(int port, int peerPort) {
  int found = -1;
  ForEachDescriptor([&](int fd) {
    if (IsAcceptedOn(fd, port) && PeerPortOf(fd) == peerPort) found = fd;
    // False ends the walk once a descriptor is found.
    return found < 0;
  });
  return found;
}

}  // namespace mockplm

/*
 * Resolves the server's host name with the system resolver and reports the addresses found, or the
 * resolver's error, as one doctor step. It opens no connection.
 */
#include "DoctorResolve.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace hvkweb {

namespace {

struct AddrInfoFree {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// A URL writes an IPv6 address in brackets, but getaddrinfo wants it bare: "[::1]" becomes "::1".
std::string Unbracketed(const std::string& host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

}  // namespace

DoctorStep ResolveStep(const std::string& host) {
  DoctorStep step{Verdict::kOk, "name resolution", "", ""};
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type, the resolver may list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int failed = getaddrinfo(Unbracketed(host).c_str(), nullptr, &hints, &found);
  // Owns the list on every return; after a failure `found` is still null and the deleter is not
  // called.
  const std::unique_ptr<addrinfo, AddrInfoFree> list(found);
  if (failed != 0) {
    step.verdict = Verdict::kFail;
    step.found = host + " does not resolve: " + gai_strerror(failed);
    step.fix = "check the host name in --server (or HVKWEB_SERVER) and this machine's DNS settings";
    return step;
  }
  std::vector<std::string> addresses;
  for (const addrinfo* entry = list.get(); entry != nullptr; entry = entry->ai_next) {
    char text[NI_MAXHOST];
    // NI_NUMERICHOST gives the address itself, without a reverse lookup. Entries that cannot be
    // written as text are skipped, and repeated ones are listed once, in the resolver's order.
    if (getnameinfo(entry->ai_addr, entry->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) continue;
    if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) addresses.emplace_back(text);
  }
  step.found = host + " is";
  for (std::size_t i = 0; i < addresses.size(); ++i) step.found += (i == 0 ? " " : ", ") + addresses[i];
  return step;
}

}  // namespace hvkweb

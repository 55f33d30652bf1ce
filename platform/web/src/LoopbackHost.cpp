#include "LoopbackHost.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "QORAsciiCase.h"
#include "QORHttpUrl.h"

namespace qor::http {

namespace {

bool IsLoopbackIpv4(const in_addr& address) { return (ntohl(address.s_addr) >> 24) == 127; }

bool IsLoopbackIpv6(const in6_addr& address) {
  if (IN6_IS_ADDR_LOOPBACK(&address)) return true;
  if (!IN6_IS_ADDR_V4MAPPED(&address)) return false;
  in_addr v4{};
  std::copy(address.s6_addr + 12, address.s6_addr + 16, reinterpret_cast<unsigned char*>(&v4.s_addr));
  return IsLoopbackIpv4(v4);
}

struct AddrinfoDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

bool LookUpOnlyLoopback(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return false;
  const std::unique_ptr<addrinfo, AddrinfoDeleter> list(found);
  bool any = false;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    const bool loopback =
        entry->ai_family == AF_INET    ? IsLoopbackIpv4(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr)
        : entry->ai_family == AF_INET6 ? IsLoopbackIpv6(reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr)
                                       : false;
    if (!loopback) return false;
    any = true;
  }
  return any;
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
  if (host.ends_with('.') && !host.ends_with("..")) host.remove_suffix(1);
  if (QOREqualsIgnoringAsciiCase(host, "localhost")) return true;
  const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
  const std::string address(bracketed ? host.substr(1, host.size() - 2) : host);
  in_addr v4{};
  if (!bracketed) return inet_pton(AF_INET, address.c_str(), &v4) == 1 && IsLoopbackIpv4(v4);
  in6_addr v6{};
  return inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IsLoopbackIpv6(v6);
}

bool ResolvesOnlyToLoopback(const std::string& host, long timeoutMs) {
  // getaddrinfo cannot be stopped, so it runs on a thread of its own that may outlive the
  // wait; the task owns everything it touches.
  std::packaged_task<bool()> task([host] { return LookUpOnlyLoopback(host); });
  std::future<bool> answer = task.get_future();
  try {
    std::thread(std::move(task)).detach();
  } catch (const std::system_error&) {
    return false;
  }
  if (answer.wait_for(std::chrono::milliseconds(std::max(timeoutMs, 1L))) != std::future_status::ready) return false;
  return answer.get();
}

bool IsLoopbackUrl(const char* url) {
  QORHttpUrlParts parts;
  return QORHttpSplitUrl(url, parts) && IsLoopbackHost(parts.host);
}

}  // namespace qor::http

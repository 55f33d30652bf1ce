// A real slow link on this machine: two network namespaces of their own, a client's and a
// server's, joined through vde_switch and wirefilter, which delays and limits each direction
// (this kernel has no netem).
//
//   client namespace: tapa 10.199.0.1 -- vde_switch (hub) -- wirefilter -- tapb, bridged to
//                     the veth vc
//   server namespace: vs 10.199.0.2, the other end of vc
//
// Every address lives only inside these namespaces; nothing reaches another host. The link
// owns its namespaces, its folder and its two processes, and removes them all when it goes;
// their names carry this process's id, so a link left by a process that died (killed before
// it could clean up) is removed by the next one made. Every step waits a bounded time. Used
// by one thread.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildRun.h"

namespace qorbench {

struct LinkShape {
  // Each way.
  long long bytesPerSecond = 0;
  int delayMs = 0;

  bool operator==(const LinkShape&) const = default;
};

class DelayedLink {
 public:
  static constexpr const char* kClientAddress = "10.199.0.1";
  static constexpr const char* kServerAddress = "10.199.0.2";

  // Why this machine cannot make a link (not root, a program or the tun device missing, no
  // namespace can be made); empty when it can.
  static std::string WhyNot();
  // Makes the namespaces and the link; null, with the reason in `why`, when a step failed
  // (what was made by then is removed).
  static std::unique_ptr<DelayedLink> Make(const LinkShape& shape, std::string& why);
  ~DelayedLink();
  DelayedLink(const DelayedLink&) = delete;
  DelayedLink& operator=(const DelayedLink&) = delete;

  const LinkShape& Shape() const { return m_shape; }
  // What goes before a program to run it in a namespace: "ip netns exec NAME".
  std::vector<std::string> InClient() const;
  std::vector<std::string> InServer() const;
  // A folder of this link's, removed with it, that programs in both namespaces can read.
  const std::string& Folder() const { return m_folder; }

 private:
  DelayedLink(const LinkShape& shape, std::string name) : m_shape(shape), m_name(std::move(name)) {}
  [[nodiscard]] bool Build(std::string& why);
  [[nodiscard]] bool StartLinkProcesses(std::string& why);
  std::string Client() const { return m_name + "-c"; }
  std::string Server() const { return m_name + "-s"; }

  const LinkShape m_shape;
  // "qorlink-PID": the namespaces are NAME-c and NAME-s.
  const std::string m_name;
  std::string m_folder;
  bool m_clientMade = false;
  bool m_serverMade = false;
  // vde_switch, then wirefilter: both end with their input.
  std::vector<StartedChild> m_processes;
};

// The path of `name` on PATH or in /usr/sbin or /sbin; empty when there is none.
std::string FindProgram(const std::string& name);

// Runs `argv` (argv[0] a name, found by FindProgram) for at most ten seconds. True when it
// exited 0; otherwise `why` tells the command and what it said.
[[nodiscard]] bool RunStep(const std::vector<std::string>& argv, const std::string& folder, std::string& why);

// Waits up to `limit` for `ready()` to hold, asking every 10 ms.
template <class Ready>
bool WaitUntil(std::chrono::milliseconds limit, Ready ready) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace qorbench

// nginx as a reverse proxy in front of a server, inside the server's namespace of a delayed
// link, with its own configuration in a folder of the link's. It keeps nginx's defaults but
// for what the module needs (headers whose names hold `_` let through), so its request-body
// limit is the stock one, 1 MB. It ends when this holder goes, or with this process.
#pragma once

#include <memory>
#include <string>

#include "ChildRun.h"
#include "DelayedLink.h"

namespace qorbench {

class NginxProxy {
 public:
  // Starts nginx on the server's address at `port`, proxying to `upstream` (HOST:PORT), and
  // waits until it listens (ten seconds at the most); null, with the reason in `why`, when
  // it does not.
  static std::unique_ptr<NginxProxy> Start(const DelayedLink& link, int port, const std::string& upstream,
                                           std::string& why);
  ~NginxProxy();
  NginxProxy(const NginxProxy&) = delete;
  NginxProxy& operator=(const NginxProxy&) = delete;

  int Port() const { return m_port; }

 private:
  NginxProxy(StartedChild child, int port) : m_child(child), m_port(port) {}

  StartedChild m_child;
  const int m_port;
};

}  // namespace qorbench

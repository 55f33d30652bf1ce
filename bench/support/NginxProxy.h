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
  static constexpr int kPort = 8080;

  // Starts nginx on the server's address at kPort, proxying to `upstream` (HOST:PORT), and
  // waits until it listens (ten seconds at the most); null, with the reason in `why`, when
  // it does not.
  static std::unique_ptr<NginxProxy> Start(const DelayedLink& link, const std::string& upstream, std::string& why);
  ~NginxProxy();
  NginxProxy(const NginxProxy&) = delete;
  NginxProxy& operator=(const NginxProxy&) = delete;

 private:
  explicit NginxProxy(StartedChild child) : m_child(child) {}

  StartedChild m_child;
};

}  // namespace qorbench

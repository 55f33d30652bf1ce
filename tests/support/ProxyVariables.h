// Every proxy variable libcurl or the HTTP client reads, unset for the life of the object;
// Use sets one of them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TestEnv.h"

class ProxyVariables {
 public:
  ProxyVariables() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"})
      m_unset.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
  }
  void Use(const char* name, const std::string& proxy) { m_set = std::make_unique<ScopedEnv>(name, proxy); }

 private:
  std::vector<std::unique_ptr<ScopedEnv>> m_unset;
  std::unique_ptr<ScopedEnv> m_set;
};

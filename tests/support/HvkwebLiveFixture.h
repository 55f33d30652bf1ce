// A fixture for tests that run the built hvkweb against the suite's mock PLM server.
#pragma once

#include <string>
#include <vector>

#include "PlmServerFixture.h"

class HvkwebLiveFixture : public PlmServerFixture {
 protected:
  static std::string ServerUrl() { return Server().Origin() + "/plm"; }
  // `args` with the suite server's --server and --security-context after the command.
  static std::vector<std::string> Live(std::vector<std::string> args) {
    args.insert(args.begin() + 1, {"--server", ServerUrl(), "--security-context", Params().securityContext});
    return args;
  }
};

// The built hvkweb against the suite's mock PLM server, or replaying a simulator file.
#pragma once

#include <string>
#include <vector>

#include "HvkwebRun.h"
#include "PlmServerFixture.h"

class HvkwebFixture : public PlmServerFixture {
 protected:
  static std::string ServerUrl() { return Server().Origin() + "/plm"; }
  // `args` (a command first) aimed at the suite's server with its security context.
  static std::vector<std::string> Live(std::vector<std::string> args) {
    args.insert(args.begin() + 1, {"--server", ServerUrl(), "--security-context", Params().securityContext});
    return args;
  }
  // The environment that makes the module replay from DIR/simulator.txt.
  static EnvChanges Replay(const std::string& dir) {
    return {{"RBK_ODT_IN", "1"}, {"TST_WEBMANAGER_CREATEFORODT", "1"}, {"RBK_ODT_REC", dir}};
  }
};

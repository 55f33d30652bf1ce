// The built hvkweb against the suite's mock PLM server (g1 = p1 <- p2 <- p3,
// g2 = p4 <- p5), or replaying a simulator file.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HvkwebRun.h"
#include "PlmServerFixture.h"
#include "QORHvkWireFormat.h"
#include "VersionGraphBody.h"

// The resources below the suite's URI "/plm".
inline const std::string kVersionGraphPath = std::string("/plm") + qorwire::kVersionGraphPath;
inline const std::string kCsrfPath = std::string("/plm") + qorwire::kCsrfPath;

// The URL that aims hvkweb at `server`'s URI "/plm".
inline std::string PlmUrl(const mockplm::MockPlmServer& server) { return server.Origin() + "/plm"; }

class HvkwebFixture : public PlmServerFixture {
 protected:
  static std::string ServerUrl() { return PlmUrl(Server()); }
  // `args` (a command first) aimed at the suite's server with its security context.
  static std::vector<std::string> Live(std::vector<std::string> args) {
    args.insert(args.begin() + 1, {"--server", ServerUrl(), "--security-context", Params().securityContext});
    return args;
  }
  // The environment that makes the module replay from DIR/simulator.txt.
  static EnvChanges Replay(const std::string& dir) {
    return {{qorwire::kReplayInputVariable, "1"},
            {qorwire::kReplayCreateVariable, "1"},
            {qorwire::kReplayFolderVariable, dir}};
  }
  // How many requests of `method` on `path` the server saw.
  static int Seen(const std::string& method, const std::string& path) {
    int count = 0;
    for (const mockplm::RecordedRequest& request : Server().Requests()) {
      if (request.method == method && request.target.starts_with(path)) ++count;
    }
    return count;
  }
  // One CSRF GET and one version-graph POST, nothing else.
  static void ExpectOneExchange() {
    EXPECT_EQ(Seen("GET", kCsrfPath), 1);
    EXPECT_EQ(Seen("POST", kVersionGraphPath), 1);
    EXPECT_EQ(Server().Requests().size(), 2u);
  }
};

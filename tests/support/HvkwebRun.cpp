#include "HvkwebRun.h"

#include <optional>

namespace {

constexpr const char* kIsolated[] = {"HVKWEB_SERVER", "HVKWEB_SECURITY_CONTEXT",
                                     "RBK_ODT_IN",    "TST_WEBMANAGER_CREATEFORODT",
                                     "RBK_ODT_REC",   "NO_COLOR"};

std::vector<std::string> HvkwebArgv(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {QOR_BIN_DIR "/hvkweb"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

EnvChanges Isolated(const EnvChanges& env) {
  EnvChanges changes;
  for (const char* name : kIsolated) changes.emplace_back(name, std::nullopt);
  changes.insert(changes.end(), env.begin(), env.end());
  return changes;
}

}  // namespace

ProcessResult RunHvkweb(const std::vector<std::string>& args, const EnvChanges& env) {
  return RunProgram(HvkwebArgv(args), Isolated(env));
}

ProcessResult RunHvkwebOnTerminal(const std::vector<std::string>& args, const EnvChanges& env) {
  return RunProgramOnTerminal(HvkwebArgv(args), Isolated(env));
}

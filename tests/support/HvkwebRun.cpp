#include "HvkwebRun.h"

#include <optional>

#include "QORHvkWireFormat.h"

namespace {

// Besides the replay variables.
constexpr const char* kIsolated[] = {"HVKWEB_SERVER", "HVKWEB_SECURITY_CONTEXT", "NO_COLOR"};

std::vector<std::string> HvkwebArgv(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {QOR_BIN_DIR "/hvkweb"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

EnvChanges Isolated(const EnvChanges& env) {
  EnvChanges changes;
  for (const char* name : kIsolated) changes.emplace_back(name, std::nullopt);
  for (const char* name : qorwire::kReplayVariables) changes.emplace_back(name, std::nullopt);
  changes.insert(changes.end(), env.begin(), env.end());
  return changes;
}

}  // namespace

ProcessResult RunHvkweb(const std::vector<std::string>& args, const EnvChanges& env,
                        const std::string& stdinPath) {
  return RunProgram(HvkwebArgv(args), Isolated(env), "", stdinPath);
}

ProcessResult RunHvkwebOnTerminal(const std::vector<std::string>& args, const EnvChanges& env) {
  return RunProgramOnTerminal(HvkwebArgv(args), Isolated(env));
}

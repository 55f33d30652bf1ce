#include "HvkwebRun.h"

#include <cstdlib>
#include <optional>

#include "QORHvkWireFormat.h"
#include "TestEnv.h"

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

ProcessResult RunHvkwebIntoFullDisk(const std::vector<std::string>& args, const EnvChanges& env) {
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" > /dev/full", "sh"};
  const std::vector<std::string> hvkweb = HvkwebArgv(args);
  argv.insert(argv.end(), hvkweb.begin(), hvkweb.end());
  return RunProgram(argv, Isolated(env), "", "/dev/null");
}

ProcessResult RunHvkwebMeasured(const std::vector<std::string>& args, const EnvChanges& env) {
  // A child's own peak is not to be had from wait4: a spawned child starts from its
  // parent's, the test's. time forks from a process of its own small size.
  const TempDir dir;
  const std::string report = dir.Path() + "/rss";
  std::vector<std::string> argv = {"/usr/bin/time", "-f", "%M", "-o", report};
  const std::vector<std::string> hvkweb = HvkwebArgv(args);
  argv.insert(argv.end(), hvkweb.begin(), hvkweb.end());
  ProcessResult result = RunProgram(argv, Isolated(env));
  // The figure stands on the last line, after a note on a non-zero exit status.
  std::string figure = ReadFile(report);
  while (!figure.empty() && figure.back() == '\n') figure.pop_back();
  result.peakRssKib = std::atol(figure.substr(figure.rfind('\n') + 1).c_str());
  return result;
}

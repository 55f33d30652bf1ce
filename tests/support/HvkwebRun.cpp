#include "HvkwebRun.h"

#include <cstdlib>
#include <optional>

#include "QORHvkWireFormat.h"
#include "TestEnv.h"

namespace {

// Besides the replay variables.
constexpr const char* kIsolated[] = {"HVKWEB_SERVER", "HVKWEB_SECURITY_CONTEXT", "HVKWEB_PROFILE", "NO_COLOR"};

// The built hvkweb with `args`, behind `argv` when it names a program that runs it.
std::vector<std::string> HvkwebArgv(const std::vector<std::string>& args, std::vector<std::string> argv = {}) {
  argv.push_back(QOR_BIN_DIR "/hvkweb");
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace

EnvChanges HvkwebEnv(const EnvChanges& env) {
  EnvChanges changes;
  for (const char* name : kIsolated) changes.emplace_back(name, std::nullopt);
  for (const char* name : qorwire::kReplayVariables) changes.emplace_back(name, std::nullopt);
  changes.insert(changes.end(), env.begin(), env.end());
  return changes;
}

ProcessResult RunHvkweb(const std::vector<std::string>& args, const EnvChanges& env,
                        const std::string& stdinPath) {
  return RunProgram(HvkwebArgv(args), HvkwebEnv(env), "", stdinPath);
}

ProcessResult RunHvkwebOnTerminal(const std::vector<std::string>& args, const EnvChanges& env) {
  return RunProgramOnTerminal(HvkwebArgv(args), HvkwebEnv(env));
}

ProcessResult RunHvkwebIntoFullDisk(const std::vector<std::string>& args, const EnvChanges& env) {
  return RunProgram(HvkwebArgv(args, {"/bin/sh", "-c", "exec \"$@\" > /dev/full", "sh"}), HvkwebEnv(env), "",
                    "/dev/null");
}

ProcessResult RunHvkwebMeasured(const std::vector<std::string>& args, const EnvChanges& env) {
  // A child's own peak is not to be had from wait4: a spawned child starts from its
  // parent's, the test's. time forks from a process of its own small size.
  const TempDir dir;
  const std::string report = dir.Path() + "/rss";
  ProcessResult result = RunProgram(HvkwebArgv(args, {"/usr/bin/time", "-f", "%M", "-o", report}), HvkwebEnv(env));
  // The figure stands on the last line, after a note on a non-zero exit status.
  std::string figure = ReadFile(report);
  while (!figure.empty() && figure.back() == '\n') figure.pop_back();
  result.peakRssKib = std::atol(figure.substr(figure.rfind('\n') + 1).c_str());
  return result;
}

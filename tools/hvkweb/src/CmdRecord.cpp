#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <memory>

#include "Commands.h"
#include "Errors.h"
#include "ExchangeLog.h"
#include "IdList.h"
#include "PasteCommand.h"
#include "QORHvkWireFormat.h"
#include "Recorder.h"
#include "Session.h"

namespace hvkweb {

namespace {

struct RecordOptions {
  ConnectionOptions connection;
  std::string outDir;
  IdsOptions ids;
};

// The version-graph POST is the exchange to replay; the CSRF GET is not replayed.
const QORHttpExchange* VersionGraphExchange(const std::vector<QORHttpExchange>& exchanges) {
  const auto post = std::find_if(exchanges.rbegin(), exchanges.rend(),
                                 [](const QORHttpExchange& e) { return e.method == "POST"; });
  return post == exchanges.rend() ? nullptr : &*post;
}

std::vector<Secret> Secrets(const RecordOptions& options, const std::vector<QORHttpExchange>& exchanges) {
  std::vector<Secret> secrets = {{"security context", options.connection.securityContext}};
  for (const std::string& token : CsrfTokens(exchanges)) secrets.push_back({"CSRF token", token});
  return secrets;
}

// The same ids, from the same places, so that the replay sends the same request.
std::string ReplayCommand(const RecordOptions& options) {
  std::string command =
      std::string("  ") + qorwire::kReplayInputVariable + "=1 " + qorwire::kReplayCreateVariable + "=1 " +
      qorwire::kReplayFolderVariable + "=" + ShellWord(options.outDir) + " " + ProgramCommand() + " versions";
  for (const std::string& id : options.ids.arguments) command += " " + ShellWord(id);
  if (options.ids.fromFile.empty()) return command;
  command += " --ids-from " + ShellWord(options.ids.fromFile);
  return options.ids.fromFile == "-" ? command + "\n  (with the same ids on stdin)" : command;
}

int WriteRecording(const RecordOptions& options, const ExchangeLog& log) {
  const std::vector<QORHttpExchange> exchanges = log.Exchanges();
  const QORHttpExchange* post = VersionGraphExchange(exchanges);
  if (post == nullptr || !post->completed)
    return ReportError(kExitFailed, "no version-graph answer to record; nothing was written", E_FAIL);

  const RecordedExchange recorded{post->requestBody, std::to_string(post->statusCode), post->statusText,
                                  post->responseBody};
  std::string text;
  std::string error;
  if (!SimulatorText(recorded, Secrets(options, exchanges), text, error) ||
      !qorwire::WriteSimulatorFile(options.outDir, text, error))
    return ReportError(kExitFailed, error, E_FAIL);

  std::cout << "\nrecorded in " << qorwire::SimulatorFilePath(options.outDir) << "; replay with:\n"
            << ReplayCommand(options) << std::endl;
  return kExitOk;
}

}  // namespace

Command AddRecordCommand(CLI::App& app) {
  auto options = std::make_shared<RecordOptions>();
  CLI::App* command =
      app.add_subcommand("record", std::string("Run versions against a live server and write the exchange as DIR/") +
                                       qorwire::SimulatorFileName() + " for replay");
  command->add_option("--out", options->outDir, "Folder of the simulator file")->required()->type_name("DIR");
  AddConnectionOptions(*command, options->connection);
  AddIdsOptions(*command, options->ids);
  return {command, [options] {
            if (ReplaySelected())
              return ReportUsageError(std::string("record needs a live server: unset ") +
                                      qorwire::kReplayInputVariable + " or " + qorwire::kReplayCreateVariable);
            std::vector<std::string> ids;
            if (const int collected = CollectIds(options->ids, ids); collected != kExitOk) return collected;
            ExchangeLog log(options->connection.verbosity);
            Session session;
            if (const int opened = session.Open(options->connection); opened != kExitOk) return opened;
            const int answered = PrintVersions(ids, VersionFormat::kTable, log, options->connection.server);
            const int written = WriteRecording(*options, log);
            return written != kExitOk ? written : answered;
          }};
}

}  // namespace hvkweb

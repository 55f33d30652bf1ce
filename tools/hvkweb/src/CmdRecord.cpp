#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "Commands.h"
#include "Errors.h"
#include "ExchangeLog.h"
#include "Recorder.h"
#include "Session.h"

namespace hvkweb {

namespace {

struct RecordOptions {
  ConnectionOptions connection;
  std::string outDir;
  std::vector<std::string> ids;
};

std::vector<Secret> Secrets(const RecordOptions& options, const std::vector<QORHttpExchange>& exchanges) {
  std::vector<Secret> secrets = {{"security context", options.connection.securityContext}};
  for (const std::string& token : CsrfTokens(exchanges)) secrets.push_back({"CSRF token", token});
  return secrets;
}

int WriteRecording(const RecordOptions& options, const ExchangeLog& log) {
  const std::vector<QORHttpExchange> exchanges = log.Exchanges();
  // The version-graph POST is the exchange to replay; the CSRF GET is not replayed.
  const std::optional<QORHttpExchange> post = log.Last("POST");
  if (!post || !post->completed)
    return ReportError(kExitFailed, "no version-graph answer to record; nothing was written", E_FAIL);

  const RecordedExchange recorded{post->requestBody, std::to_string(post->statusCode), post->statusText,
                                  post->responseBody};
  std::string text;
  std::string error;
  if (!SimulatorText(recorded, Secrets(options, exchanges), text, error) ||
      !WriteSimulatorFile(options.outDir, text, error))
    return ReportError(kExitFailed, error, E_FAIL);

  std::cout << "\nrecorded in " << SimulatorFilePath(options.outDir) << "; replay with:\n"
            << "  RBK_ODT_IN=1 TST_WEBMANAGER_CREATEFORODT=1 RBK_ODT_REC=" << options.outDir
            << " hvkweb versions";
  for (const std::string& id : options.ids) std::cout << ' ' << id;
  std::cout << std::endl;
  return kExitOk;
}

}  // namespace

Command AddRecordCommand(CLI::App& app) {
  auto options = std::make_shared<RecordOptions>();
  CLI::App* command = app.add_subcommand(
      "record", "Run versions against a live server and write the exchange as DIR/simulator.txt for replay");
  command->add_option("--out", options->outDir, "Folder of the simulator file")->required()->type_name("DIR");
  AddConnectionOptions(*command, options->connection);
  AddIdsArgument(*command, options->ids);
  return {command, [options] {
            if (ReplaySelected())
              return ReportUsageError(
                  "record needs a live server: unset RBK_ODT_IN or TST_WEBMANAGER_CREATEFORODT");
            ExchangeLog log(options->connection.verbosity);
            Session session;
            if (const int opened = session.Open(options->connection); opened != kExitOk) return opened;
            const int answered = PrintVersions(options->ids, VersionFormat::kTable, log);
            const int written = WriteRecording(*options, log);
            return written != kExitOk ? written : answered;
          }};
}

}  // namespace hvkweb

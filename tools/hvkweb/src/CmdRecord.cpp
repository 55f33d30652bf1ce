#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "BatchedPopulation.h"
#include "Commands.h"
#include "Errors.h"
#include "ExchangeLog.h"
#include "IdList.h"
#include "PasteCommand.h"
#include "QORHttpSessionCookies.h"
#include "QORHvkWireFormat.h"
#include "Recorder.h"
#include "RecordingFolder.h"
#include "Session.h"
#include "ShellQuote.h"

namespace hvkweb {

namespace {

struct RecordOptions {
  ConnectionOptions connection;
  std::string outDir;
  bool force = false;
  IdsOptions ids;
};

// A cookie value of a few bytes (a flag such as "1" or "en"), quoted or not, is no secret,
// and would turn up in nearly any answer.
constexpr std::size_t kShortestCookieSecret = 4;

// What must not reach the file: the security context, the tokens handed out, and the
// session's cookies, the server's and those of the cookie file (a browser's login).
bool Secrets(const RecordOptions& options, const std::vector<QORHttpExchange>& exchanges,
             std::vector<Secret>& secrets) {
  secrets = {{"security context", options.connection.securityContext}};
  for (const std::string& token : CsrfTokens(exchanges)) secrets.push_back({"CSRF token", token});
  std::vector<std::string> cookies;
  if (!QORHttpSessionCookieValues(cookies)) return false;
  for (const std::string& cookie : cookies) {
    if (Unquoted(cookie).size() >= kShortestCookieSecret) secrets.push_back({"value of a session cookie", cookie});
  }
  return true;
}

// The same ids, from the same places, so that the replay sends the same request.
std::string ReplayCommand(const RecordOptions& options) {
  std::string command = "  " + ProgramCommand() + " versions --replay " + ShellWord(options.outDir);
  for (const std::string& id : options.ids.arguments) command += " " + ShellWord(id);
  if (options.ids.fromFile.empty()) return command;
  command += " --ids-from " + ShellWord(options.ids.fromFile);
  return options.ids.fromFile == "-" ? command + "\n  (with the same ids on stdin)" : command;
}

int WriteRecording(const RecordOptions& options, const ExchangeLog& log) {
  const std::vector<QORHttpExchange> exchanges = log.Exchanges();
  // The version-graph POST is the exchange to replay; the CSRF GET is not replayed.
  const std::optional<QORHttpExchange> post = log.Last("POST");
  if (!post || !post->completed)
    return ReportError(kExitFailed, "no version-graph answer to record; nothing was written", E_FAIL);
  // The error line told the refusal already; a refused body is nothing to replay.
  if (post->statusCode == kBodyTooLargeStatus) return kExitFailed;

  // Views of what the log keeps: the file's text is the one copy of the answer made here.
  const std::string code = std::to_string(post->statusCode);
  const ExchangeValues recorded{post->requestBody, code, post->statusText, post->responseBody};
  std::vector<Secret> secrets;
  if (!Secrets(options, exchanges, secrets))
    return ReportError(kExitFailed, "cannot read the session's cookies; nothing was recorded", E_FAIL);
  std::string text;
  std::string error;
  if (!SimulatorText(recorded, secrets, text, error) || !qorwire::WriteSimulatorFile(options.outDir, text, error))
    return ReportError(kExitFailed, error, E_FAIL);

  std::cout << "\nrecorded in " << qorwire::SimulatorFilePath(options.outDir) << "; replay with:\n"
            << ReplayCommand(options) << std::endl;
  return kExitOk;
}

}  // namespace

Command AddRecordCommand(CLI::App& app) {
  auto options = std::make_shared<RecordOptions>();
  CLI::App* command =
      app.add_subcommand("record", std::string("Run versions against a live server, all ids in one request, and "
                                               "write the exchange as DIR/") +
                                       qorwire::SimulatorFileName() + " for replay");
  command->add_option("--out", options->outDir, "Folder of the simulator file")->required()->type_name("DIR");
  command->add_flag("--force", options->force, "Replace a recording that DIR holds already");
  AddConnectionOptions(*command, options->connection);
  AddIdsOptions(*command, options->ids);
  return {command, [options] {
            if (ReplaySelected())
              return ReportUsageError(std::string("record needs a live server: unset ") +
                                      qorwire::kReplayInputVariable + " or " + qorwire::kReplayCreateVariable);
            std::vector<std::string> ids;
            if (const int collected = CollectIds(options->ids, ids); collected != kExitOk) return collected;
            std::string error;
            if (!CheckRecordingFolder(options->outDir, options->force, error))
              return ReportUsageError("--out: " + error);
            ExchangeLog log(options->connection.verbosity, ExchangeLog::Answers::kKept);
            Session session;
            if (const int opened = session.Open(options->connection); opened != kExitOk) return opened;
            // One exchange for all ids: the replay answers exactly the body it recorded.
            const int answered =
                PrintVersions(ids, VersionFormat::kTable, log, options->connection.server, BatchPolicy{},
                              options->connection.verbosity.verbose);
            const int written = WriteRecording(*options, log);
            return written != kExitOk ? written : answered;
          }};
}

}  // namespace hvkweb

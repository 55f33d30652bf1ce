#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "CliChecks.h"
#include "Commands.h"
#include "Errors.h"
#include "ExchangeLog.h"
#include "ReceivedAnswer.h"
#include "Session.h"

namespace hvkweb {

namespace {

struct VersionsOptions {
  ConnectionOptions connection;
  VersionFormat format = VersionFormat::kTable;
  std::vector<std::string> ids;
};

std::string PopulateFailure(const ExchangeLog& log) {
  const std::string what = "the version graphs could not be fetched";
  if (ReplaySelected()) return what + " from the simulator file in RBK_ODT_REC";
  const std::string why = log.DescribeLast();
  return why.empty() ? what : what + ": " + why;
}

}  // namespace

void AddIdsArgument(CLI::App& command, std::vector<std::string>& ids) {
  command.add_option("ID", ids, "Physical ids of versions to ask about")
      ->required()
      ->check([](const std::string& id) { return CheckPhysicalId(id); });
}

int PrintVersions(const std::vector<std::string>& ids, VersionFormat format, const ExchangeLog& log) {
  VersionReport report;
  const HRESULT made = QueryVersions(ids, report);
  if (FAILED(made)) return ReportError(kExitFailed, "cannot create the version service", made);
  log.NoteReplay(SUCCEEDED(report.populate));
  report.ancestors = AncestorLinks(ReceivedAnswer(log));
  std::string text;
  std::string error;
  if (!FormatVersions(report, format, text, error)) return ReportError(kExitFailed, error, E_FAIL);
  std::cout << text << std::flush;
  if (SUCCEEDED(report.populate)) return kExitOk;
  return ReportError(kExitFailed, PopulateFailure(log), report.populate);
}

Command AddVersionsCommand(CLI::App& app) {
  auto options = std::make_shared<VersionsOptions>();
  CLI::App* command = app.add_subcommand(
      "versions",
      "Populate the version service with the ids' version graphs (one request) and ask every query");
  AddConnectionOptions(*command, options->connection);
  AddFormatOption<VersionFormat>(
      *command, options->format,
      {{"table", VersionFormat::kTable},
       {"json", VersionFormat::kJson},
       {"dot", VersionFormat::kDot},
       {"svg", VersionFormat::kSvg}});
  AddIdsArgument(*command, options->ids);
  return {command, [options] {
            ExchangeLog log(options->connection.verbosity);
            Session session;
            if (const int opened = session.Open(options->connection); opened != kExitOk) return opened;
            return PrintVersions(options->ids, options->format, log);
          }};
}

}  // namespace hvkweb

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "CliChecks.h"
#include "Commands.h"
#include "Errors.h"
#include "ExchangeLog.h"
#include "GraphOptions.h"
#include "IdList.h"
#include "ProcessHeap.h"
#include "ReceivedAnswer.h"
#include "ReplayExplanation.h"
#include "Session.h"

namespace hvkweb {

namespace {

struct VersionsOptions {
  ConnectionOptions connection;
  VersionFormat format = VersionFormat::kTable;
  IdsOptions ids;
};

std::string PopulateFailure(const VersionReport& report, const ExchangeLog& log) {
  const std::string what = "the version graphs could not be fetched";
  if (ReplaySelected()) {
    std::vector<std::string> asked;
    asked.reserve(report.ids.size());
    for (const IdAnswers& answers : report.ids) asked.push_back(answers.id);
    return what + " by replay: " + ExplainVersionsReplay(asked);
  }
  const std::string why = log.DescribeLast();
  return why.empty() ? what : what + ": " + why;
}

}  // namespace

int PrintVersions(const std::vector<std::string>& ids, VersionFormat format, const ExchangeLog& log,
                  const std::string& server) {
  KeepFreedMemory();
  VersionReport report;
  const HRESULT made = QueryVersions(ids, report);
  if (FAILED(made)) return ReportError(kExitFailed, "cannot create the version service", made);
  log.NoteReplay(SUCCEEDED(report.populate), server);
  if (DrawsAncestorLinks(format)) report.ancestors = AncestorLinks(ReceivedAnswer(log));
  std::string error;
  if (!WriteVersions(report, format, std::cout, error)) return ReportError(kExitFailed, error, E_FAIL);
  if (FAILED(report.populate)) return ReportError(kExitFailed, PopulateFailure(report, log), report.populate);
  return kExitOk;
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
  AddGraphOptions(*command, options->connection);
  AddIdsOptions(*command, options->ids);
  return {command, [options] {
            std::vector<std::string> ids;
            if (const int collected = CollectIds(options->ids, ids); collected != kExitOk) return collected;
            ExchangeLog log(options->connection.verbosity, DrawsAncestorLinks(options->format)
                                                               ? ExchangeLog::Answers::kKept
                                                               : ExchangeLog::Answers::kDropped);
            Session session;
            if (const int opened = session.Open(options->connection); opened != kExitOk) return opened;
            return PrintVersions(ids, options->format, log, options->connection.server);
          }};
}

}  // namespace hvkweb

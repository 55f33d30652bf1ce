/*
 * Fetches the version graphs of the asked ids, in batches or by replay, and writes the answers in
 * the chosen format. The command collects the ids, sets up the log and the session, and calls
 * PrintVersions, which lets QueryVersions choose when to populate and supplies the batched sending
 * as a callback. The log links the two halves: it gives the received answers for the drawn formats
 * and the reason when fetching failed.
 */
#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "BatchedPopulation.h"
#include "CliChecks.h"
#include "Commands.h"
#include "Errors.h"
#include "ExchangeLog.h"
#include "GraphOptions.h"
#include "IdList.h"
#include "ProcessHeap.h"
#include "ReplayExplanation.h"
#include "Session.h"
#include "WithoutRepeats.h"

namespace hvkweb {

namespace {

struct VersionsOptions {
  ConnectionOptions connection;
  VersionFormat format = VersionFormat::kTable;
  IdsOptions ids;
  std::size_t batch = kDefaultIdsPerRequest;
};

// With halving on, a refusal that is left over concerns a request of one id, so fewer ids would
// not help. Without it all ids went in one request, and asking about fewer is the way out.
std::string RefusalReason(const BodyRefusal& refusal, const BatchPolicy& batching) {
  const std::string refused = RefusedBodyText(refusal.bodyBytes);
  if (batching.halveRefused) return refused + ", even for a request of one id";
  return refused + " for all " + std::to_string(refusal.ids) +
         " ids in one request; record sends all ids in one request, so ask about fewer ids";
}

// Picks the most telling cause: in a replay what the recording holds against the asked ids, then a
// body refused as too large, then what the log says of the last exchange. When the log has no
// words either, the bare sentence stands alone.
std::string PopulateFailure(const VersionReport& report, const ExchangeLog& log, const BodyRefusal& refusal,
                            const BatchPolicy& batching) {
  const std::string what = "the version graphs could not be fetched";
  if (ReplaySelected()) {
    std::vector<std::string> asked;
    asked.reserve(report.ids.size());
    for (const IdAnswers& answers : report.ids) asked.push_back(answers.id);
    return what + " by replay: " + ExplainVersionsReplay(asked);
  }
  // Zero bytes stand for no refusal, as `refusal` starts out empty in PrintVersions.
  if (refusal.bodyBytes != 0) return what + ": " + RefusalReason(refusal, batching);
  const std::string why = log.DescribeLast();
  return why.empty() ? what : what + ": " + why;
}

// Must use the same fields as SameLink, so that equal links get equal hashes. The factor 31 makes
// the order count: a link from A to B generally hashes differently from one from B to A.
struct LinkHash {
  std::size_t operator()(const AncestorLink& link) const {
    const std::hash<std::string> hash;
    return hash(link.ancestor) * 31 + hash(link.version);
  }
};
struct SameLink {
  bool operator()(const AncestorLink& a, const AncestorLink& b) const {
    return a.ancestor == b.ancestor && a.version == b.version;
  }
};

// The links of every version-graph answer, each once: the requests of one population may
// each list a graph that the others list too.
std::vector<AncestorLink> ReceivedLinks(const ExchangeLog& log) {
  // In a replay the links come from the recorded answer and not from the log's exchanges.
  if (ReplaySelected()) return AncestorLinks(RecordedAnswer());
  std::vector<AncestorLink> links;
  for (const QORHttpExchange& exchange : log.Exchanges()) {
    // Leaves out the token's GET, broken transfers and refusals, such as the 413 of a batch that
    // then went again as two halves.
    if (exchange.method != "POST" || !exchange.completed || exchange.statusCode != 200) continue;
    std::vector<AncestorLink> more = AncestorLinks(exchange.responseBody);
    links.insert(links.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
  return WithoutRepeats<AncestorLink, LinkHash, SameLink>(links);
}

// The ids that a replay's population sends: the recorded ones, in their order, when the asked
// ids are among them (the recording answers only the request it holds); else the asked ids,
// whose failure the replay explanation then tells.
std::vector<const std::string*> ReplayedIds(const std::vector<const std::string*>& asked,
                                            const std::vector<std::string>& recorded) {
  // The set holds views into `recorded`, which saves copying the ids and is sound because that
  // vector outlives it.
  const std::unordered_set<std::string_view> known(recorded.begin(), recorded.end());
  // With A, B and C recorded, asking for C and A sends A, B, C, the body the recording can answer.
  // Asking for A and D sends just these two.
  const bool subset = std::all_of(asked.begin(), asked.end(), [&](const std::string* id) { return known.contains(*id); });
  if (!subset || recorded.empty()) return asked;
  std::vector<const std::string*> sent;
  sent.reserve(recorded.size());
  // These pointers lead into the caller's vector, so it must outlive the request; PrintVersions
  // keeps it outside the callback for that.
  for (const std::string& id : recorded) sent.push_back(&id);
  return sent;
}

}  // namespace

// Returns the exit code. The report is written even when populating failed, and the failure is
// told after it; a report that cannot be written is told instead of that failure.
int PrintVersions(const std::vector<std::string>& ids, VersionFormat format, const ExchangeLog& log,
                  const std::string& server, const BatchPolicy& batching, bool verbose) {
  KeepFreedMemory();
  VersionReport report;
  BodyRefusal refusal;
  std::vector<std::string> recorded;
  if (ReplaySelected()) (void)RecordedIds(recorded);
  // Two results come back: `made` tells whether the service could be created, and report.populate
  // how fetching the graphs went.
  const HRESULT made = QueryVersions(
      ids, report, [&](const std::vector<const std::string*>& unique, const PopulateRequest& request) {
        const std::vector<const std::string*> sent = ReplaySelected() ? ReplayedIds(unique, recorded) : unique;
        return PopulateInBatches(sent, batching, request, log, &std::cerr, refusal);
      });
  if (FAILED(made)) return ReportError(kExitFailed, "cannot create the version service", made);
  log.NoteReplay(SUCCEEDED(report.populate), server);
  // Needs a log that keeps its answers when live, which AddVersionsCommand asks for by the same
  // test on the format.
  if (DrawsAncestorLinks(format)) report.ancestors = ReceivedLinks(log);
  std::string error;
  if (!WriteVersions(report, format, std::cout, error, verbose)) return ReportError(kExitFailed, error, E_FAIL);
  if (FAILED(report.populate))
    return ReportError(kExitFailed, PopulateFailure(report, log, refusal, batching), report.populate);
  return kExitOk;
}

Command AddVersionsCommand(CLI::App& app) {
  auto options = std::make_shared<VersionsOptions>();
  CLI::App* command = app.add_subcommand(
      "versions",
      "Populate the version service with the ids' version graphs (--batch ids a request) and ask every query");
  AddConnectionOptions(*command, options->connection);
  AddReplayOption(*command, options->connection);
  AddFormatOption<VersionFormat>(
      *command, options->format,
      {{"table", VersionFormat::kTable},
       {"json", VersionFormat::kJson},
       {"jsonl", VersionFormat::kJsonLines},
       {"csv", VersionFormat::kCsv},
       {"dot", VersionFormat::kDot},
       {"svg", VersionFormat::kSvg}});
  const CLI::Option* batchOption =
      command->add_option("--batch", options->batch,
                   "Most ids a request; a body the server refuses as too large (413) goes again as "
                   "two halves. A replay sends all ids in one request, as record did")
      ->check(CLI::Validator(
          [](const std::string& text) {
            // The check sees the text before it becomes a number: "20" passes, while "", "-1",
            // "1.5" and "00" are refused. An empty result means accepted.
            const bool whole = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
            return whole && text.find_first_not_of('0') != std::string::npos ? std::string()
                                                                              : "a whole number of at least 1";
          },
          ""))
      ->type_name("N")
      ->capture_default_str();
  AddGraphOptions(*command, options->connection);
  AddIdsOptions(*command, options->ids);
  return {command, [options, batchOption] {
            // A --batch on the command line wins, even when it repeats the default; next comes the
            // profile's number, where zero means none, and last kDefaultIdsPerRequest.
            if (batchOption->count() == 0 && options->connection.profileBatch != 0)
              options->batch = options->connection.profileBatch;
            std::vector<std::string> ids;
            if (const int collected = CollectIds(options->ids, ids); collected != kExitOk) return collected;
            // Answers can be large, so they are kept only for the formats that draw links from
            // them.
            ExchangeLog log(options->connection.verbosity, DrawsAncestorLinks(options->format)
                                                               ? ExchangeLog::Answers::kKept
                                                               : ExchangeLog::Answers::kDropped);
            Session session;
            if (const int opened = session.Open(options->connection); opened != kExitOk) return opened;
            // The simulator file answers the one body it recorded.
            const BatchPolicy batching =
                ReplaySelected() ? BatchPolicy{} : BatchPolicy{options->batch, /*halveRefused=*/true};
            return PrintVersions(ids, options->format, log, options->connection.server, batching,
                                 options->connection.verbosity.verbose);
          }};
}

}  // namespace hvkweb

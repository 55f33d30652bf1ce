#include "ClientCore.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <sstream>

#include "BatchedPopulation.h"
#include "Errors.h"
#include "ExchangeLog.h"
#include "ReplayExplanation.h"
#include "ServerWords.h"
#include "Session.h"

namespace hvkweb {

namespace {

void TellPopulateFailure(const VersionReport& report, const ExchangeLog& log, Failure& failure) {
  failure.code = HexCode(report.populate);
  if (ReplaySelected()) {
    std::vector<std::string> asked;
    asked.reserve(report.ids.size());
    for (const IdAnswers& answers : report.ids) asked.push_back(answers.id);
    failure.kind = FailureKind::kReplay;
    failure.message = "the version graphs could not be fetched by replay: " + ExplainVersionsReplay(asked);
    return;
  }
  failure.kind = FailureKind::kExchange;
  const std::string why = log.DescribeLast();
  failure.message = why.empty() ? "the version graphs could not be fetched" : "the version graphs could not be fetched: " + why;
  std::optional<QORHttpExchange> last = log.Last("POST");
  if (!last) last = log.Last("GET");
  if (!last) return;
  if (last->statusCode != 0) failure.status = last->statusCode;
  failure.cause = last->error;
  const ServerWords words = WordsOf(last->responseBody, "");
  if (words.kind == ServerWords::Kind::kMessage) failure.serverMessage = words.text;
}

bool AllRecorded(const std::vector<const std::string*>& asked, const std::vector<std::string>& recorded) {
  if (recorded.empty()) return false;
  const std::unordered_set<std::string_view> known(recorded.begin(), recorded.end());
  return std::all_of(asked.begin(), asked.end(), [&](const std::string* id) { return known.contains(*id); });
}

}  // namespace

bool AskVersions(const CoreSettings& settings, const std::vector<std::string>& ids, VersionReport& report,
                 Failure& failure) {
  // Everything the question sets is this thread's: questions of other threads run meanwhile.
  ExchangeLog log(settings.connection.verbosity, ExchangeLog::Answers::kDropped, StateScope::kThread);
  Session session(StateScope::kThread);
  if (const int opened = session.Open(settings.connection); opened != kExitOk) {
    failure.kind = opened == kExitUsage ? FailureKind::kUsage : FailureKind::kOther;
    failure.code = HexCode(E_FAIL);
    failure.message = "cannot open the session (see the lines written to stderr)";
    return false;
  }
  const bool replay = ReplaySelected();
  const BatchPolicy batching = replay ? BatchPolicy{} : BatchPolicy{settings.batch, /*halveRefused=*/true};
  BodyRefusal refusal;
  std::ostringstream notes;
  std::vector<std::string> recorded;
  const HRESULT made = QueryVersions(
      ids, report, [&](const std::vector<const std::string*>& unique, const PopulateRequest& request) {
        const HRESULT asked = PopulateInBatches(unique, batching, request, log, &notes, refusal);
        if (!replay || SUCCEEDED(asked)) return asked;
        // The simulator file answers the one body it recorded: ids it holds, asked in
        // another order or fewer, are asked again as it recorded them. Its ids are read only
        // then, as the file is large where the question is.
        if (!RecordedIds(recorded) || !AllRecorded(unique, recorded)) return asked;
        std::vector<const std::string*> sent;
        sent.reserve(recorded.size());
        for (const std::string& id : recorded) sent.push_back(&id);
        return PopulateInBatches(sent, batching, request, log, &notes, refusal);
      });
  if (FAILED(made)) {
    failure.code = HexCode(made);
    failure.message = "cannot create the version service";
    return false;
  }
  if (FAILED(report.populate)) {
    TellPopulateFailure(report, log, failure);
    return false;
  }
  return true;
}

}  // namespace hvkweb

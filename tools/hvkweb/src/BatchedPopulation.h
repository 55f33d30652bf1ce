// How `versions` and `record` spread their ids over version-graph requests: at most so
// many ids a request, and, when the server refuses a body for its size (413), the refused
// batch again in two halves, down to one id.
//
// A refusal is read from the exchange log: the module's code alone does not tell it.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <limits>
#include <string>
#include <vector>

#include "QORResult.h"
#include "VersionQueries.h"

namespace hvkweb {

class ExchangeLog;

// The status of an answer that refuses a request's body for its size.
inline constexpr long kBodyTooLargeStatus = 413;
// What an id of 32 characters costs in a version-graph body, and what the body costs besides.
inline constexpr std::size_t kBodyBytesPerId = 43;
inline constexpr std::size_t kBodyBytesAroundIds = 22;
// Ids a request by default: well under the body limits that servers and proxies commonly set
// (1 MB and more).
inline constexpr std::size_t kDefaultIdsPerRequest = 10000;

struct BatchPolicy {
  std::size_t idsPerRequest = std::numeric_limits<std::size_t>::max();
  // A refused batch goes again as two halves; else the refusal ends the population.
  bool halveRefused = false;
};

// The body size refusal that ended a population.
struct BodyRefusal {
  // 0: no refusal ended it.
  std::size_t bodyBytes = 0;
  // The ids of the refused request.
  std::size_t ids = 0;
};

// Populates as `policy` says through `request`, telling each resend on `notes` (one line a
// resend; null tells none). Answers ok, or the code of the request that ended it, and
// when a refusal ended it, fills `refusal`.
HRESULT PopulateInBatches(const std::vector<const std::string*>& ids, const BatchPolicy& policy,
                          const PopulateRequest& request, const ExchangeLog& log, std::ostream* notes,
                          BodyRefusal& refusal);

// "the server refused a body of B bytes (413)".
std::string RefusedBodyText(std::size_t bodyBytes);

}  // namespace hvkweb

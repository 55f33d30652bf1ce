/*
 * Picks the answer's source: the simulator file when a replay is selected, otherwise the last
 * logged POST.
 */
#include "ReceivedAnswer.h"

#include "ConnectionOptions.h"
#include "ExchangeLog.h"
#include "ReplayExplanation.h"

namespace hvkweb {

std::string ReceivedAnswer(const ExchangeLog& log) {
  if (ReplaySelected()) return RecordedAnswer();
  const std::optional<QORHttpExchange> post = log.Last("POST");
  if (!post || !post->completed || post->statusCode != 200) return {};
  return post->responseBody;
}

}  // namespace hvkweb

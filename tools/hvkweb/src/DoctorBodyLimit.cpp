/*
 * Narrows down the request body limit between the largest size that passed and the first that was
 * refused. BodyLimitStep sends questions of growing size and judges each by the POST that the
 * observer recorded, not by the code SendQuestion returns. A 413 leads to Found, which turns the
 * two sizes into a verdict and a --batch to give; another failure ends the step as failed. The
 * observer must therefore be receiving the exchanges while the step runs.
 */
#include "DoctorBodyLimit.h"

#include <optional>

#include "BatchedPopulation.h"
#include "DoctorQuestion.h"
#include "DoctorRoad.h"

namespace hvkweb {

namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;
// Keep these ascending: the loop takes the last size that passed as the lower bound and the first
// refused as the upper one.
constexpr std::size_t kProbeBytes[] = {64 * kKiB, 256 * kKiB, 1 * kMiB, 4 * kMiB, 16 * kMiB, 32 * kMiB};

// The POST that the question made, the last exchange after the first `before`.
std::optional<SeenExchange> PostAfter(const DoctorObserver& observer, std::size_t before) {
  // Seen returns a copy, so the search works on a fixed list. It runs backwards because the
  // token's GET is recorded beside the POST, and stops at `before` so that an earlier question's
  // POST is not mistaken for this one's.
  const std::vector<SeenExchange> seen = observer.Seen();
  for (std::size_t i = seen.size(); i > before; --i) {
    if (seen[i - 1].method == "POST") return seen[i - 1];
  }
  return std::nullopt;
}

// Ids a request whose body stays within `bytes`, rounded down to a number a person writes.
std::size_t BatchWithin(std::size_t bytes) {
  // The comparison keeps the unsigned subtraction from wrapping when `bytes` is smaller than the
  // text around the ids.
  const std::size_t ids = bytes > kBodyBytesAroundIds ? (bytes - kBodyBytesAroundIds) / kBodyBytesPerId : 0;
  // 2345 ids become 2000, 345 become 300, and 45 stay 45. The result is at least 1, even when no
  // id fits.
  for (const std::size_t step : {std::size_t{1000}, std::size_t{100}}) {
    if (ids >= step) return ids / step * step;
  }
  return std::max<std::size_t>(1, ids);
}

std::string Bytes(std::size_t bytes) { return std::to_string(bytes) + " bytes"; }
std::string MiB(std::size_t bytes) { return std::to_string(bytes / kMiB) + " MiB"; }

DoctorStep Found(std::size_t accepted, std::size_t refused) {
  const std::string name = "body limit";
  const std::size_t defaultBody = kBodyBytesAroundIds + kDefaultIdsPerRequest * kBodyBytesPerId;
  // No size has passed yet, so the suggestion is computed from half of the refused one.
  if (accepted == 0) {
    return {Verdict::kWarn, name, "even a body of " + Bytes(refused) + " is refused (413)",
            "give --batch " + std::to_string(BatchWithin(refused / 2)) +
                " or fewer (versions halves a refused batch anyway), or raise the limit of the server or "
                "the proxy in front"};
  }
  const std::string range =
      "a body of " + Bytes(accepted) + " passes, one of " + Bytes(refused) + " is refused (413); ";
  const std::string batch = "--batch " + std::to_string(BatchWithin(accepted));
  // The default batch is measured against the size that passed, since the real limit may lie
  // anywhere between that and the refused one.
  if (accepted >= defaultBody)
    return {Verdict::kOk, name,
            range + batch + " or fewer keeps under it, the default " + std::to_string(kDefaultIdsPerRequest) + " does",
            ""};
  return {Verdict::kWarn, name,
          range + "the default --batch " + std::to_string(kDefaultIdsPerRequest) + " does not fit",
          "give " + batch + " (versions halves a refused batch anyway), or raise the limit"};
}

}  // namespace

DoctorStep BodyLimitStep(const DoctorObserver& observer) {
  std::size_t accepted = 0;
  for (const std::size_t bytes : kProbeBytes) {
    const std::string body = QuestionBody(bytes);
    // Counted before sending, so that PostAfter looks only at what this question adds.
    const std::size_t before = observer.Count();
    (void)SendQuestion(body);
    const std::optional<SeenExchange> post = PostAfter(observer, before);
    if (!post)
      return {Verdict::kFail, "body limit", "a question of " + Bytes(body.size()) + " was not sent", "-v shows why"};
    // Tested before `completed`, because a server may refuse with 413 and close the connection
    // before it has taken the whole body.
    if (post->transfer.statusCode == kBodyTooLargeStatus) return Found(accepted, body.size());
    if (!post->transfer.completed || post->transfer.statusCode != 200)
      return {Verdict::kFail, "body limit",
              "a question of " + Bytes(body.size()) + " answered " +
                  (post->transfer.completed ? StatusWithWords(*post) : post->transfer.error),
              "-v shows the exchange; a proxy's or the server's log tells why"};
    // The real size, not the nominal one: QuestionBody fills up with whole ids and can end
    // slightly above what was asked.
    accepted = body.size();
  }
  return {Verdict::kOk, "body limit",
          "every body up to " + MiB(accepted) + " passes (" + std::to_string(std::size(kProbeBytes)) +
              " questions); the default --batch " + std::to_string(kDefaultIdsPerRequest) + " fits",
          ""};
}

}  // namespace hvkweb

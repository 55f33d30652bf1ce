#include "BatchedPopulation.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <span>

#include "ExchangeLog.h"

namespace hvkweb {

namespace {

// The size of the body refused by the request just made. A request that failed before its
// POST leaves an earlier refusal as the log's last POST; the body it holds tells it apart,
// since a batch is never sent twice.
class Refusals {
 public:
  explicit Refusals(const ExchangeLog& log) : m_log(log) {}

  std::optional<std::size_t> OfLastRequest() {
    std::optional<QORHttpExchange> post = m_log.Last("POST");
    if (!post || post->statusCode != kBodyTooLargeStatus) return std::nullopt;
    if (m_seen && post->requestBody == *m_seen) return std::nullopt;
    m_seen = std::move(post->requestBody);
    return m_seen->size();
  }

 private:
  const ExchangeLog& m_log;
  std::optional<std::string> m_seen;
};

}  // namespace

std::string RefusedBodyText(std::size_t bodyBytes) {
  return "the server refused a body of " + std::to_string(bodyBytes) + " bytes (413)";
}

HRESULT PopulateInBatches(const std::vector<const std::string*>& ids, const BatchPolicy& policy,
                          const PopulateRequest& request, const ExchangeLog& log, std::ostream* notes,
                          BodyRefusal& refusal) {
  refusal = BodyRefusal{};
  if (ids.empty()) return request(ids);
  Refusals refusals(log);
  const std::span<const std::string* const> all(ids);
  std::size_t size = std::max<std::size_t>(1, policy.idsPerRequest);
  std::size_t next = 0;
  while (next < all.size()) {
    const std::span<const std::string* const> batch = all.subspan(next, std::min(size, all.size() - next));
    const HRESULT hr = request(batch);
    if (SUCCEEDED(hr)) {
      next += batch.size();
      continue;
    }
    const std::optional<std::size_t> refused = refusals.OfLastRequest();
    if (refused && (!policy.halveRefused || batch.size() == 1)) refusal = {*refused, batch.size()};
    if (!refused || refusal.bodyBytes != 0) return hr;
    // A body this large is refused from now on, so every later batch is as small.
    size = (batch.size() + 1) / 2;
    if (notes != nullptr)
      *notes << "hvkweb: " << RefusedBodyText(*refused) << "; resending its " << batch.size()
             << " ids as 2 requests of at most " << size << " ids" << std::endl;
  }
  return S_OK;
}

}  // namespace hvkweb

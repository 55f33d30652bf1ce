/*
 * Translates between a short list of words and a configured mock server. A benchmark builds the
 * words with one of the site functions, and the server process passes them to MakeSiteServer,
 * which picks the matching builder. Both sides get their graphs from the same functions, whose
 * only input is the version count, so nothing but the words has to cross between the processes.
 */
#include "ServedSites.h"

#include <cstdlib>

namespace qorbench {

namespace {

constexpr const char* kEndToEnd = "end-to-end";
constexpr const char* kLink = "link";
constexpr const char* kDelayedLink = "delayed-link";
constexpr const char* kCompressed = "compressed";
constexpr const char* kPlain = "plain";

mockplm::Options SiteOptions() {
  mockplm::Options options;
  options.uri = "/plm";
  options.securityContext = kBenchSecurityContext;
  options.recordRequests = false;
  return options;
}

// The dataset and the required body come from the same `graphs`, so the one request accepted is
// the one that names every id served.
std::unique_ptr<mockplm::MockPlmServer> EndToEndServer(std::size_t versions, bool compressed) {
  const GenGraphs graphs = EndToEndGraphs(versions);
  mockplm::Options options = SiteOptions();
  options.dataset = ToDataset(graphs);
  // Plain, the answers go as they are whatever a side accepts.
  options.compress = compressed;
  // Both sides must send the same bytes for the comparison to hold.
  options.requiredGraphBody = RequestBody(AllVersionIds(graphs));
  return std::make_unique<mockplm::MockPlmServer>(options);
}

// No dataset is set: the answer is written once, here, so the cost of making it stays out of each
// request. At 12500000 bytes per second, an answer of 1250000 bytes takes 100 ms to send, after
// the 20 ms delay.
std::unique_ptr<mockplm::MockPlmServer> LinkServer(std::size_t versions, bool compressed) {
  mockplm::Options options = SiteOptions();
  options.compress = compressed;
  options.bytesPerSecond = kBenchLink.bytesPerSecond;
  options.delayMs = kBenchLink.delayMs;
  auto server = std::make_unique<mockplm::MockPlmServer>(options);
  // The same bytes for every request: the answer a real server sends, with all its members.
  server->SetFault(mockplm::Fault::ForcedStatus(200, AnswerJson(LinkGraphs(versions))));
  return server;
}

std::unique_ptr<mockplm::MockPlmServer> DelayedLinkServer(std::size_t versions, bool compressed,
                                                         const std::string& host) {
  mockplm::Options options = SiteOptions();
  options.host = host;
  options.dataset = ToDataset(DelayedLinkGraphs(versions));
  options.compress = compressed;
  return std::make_unique<mockplm::MockPlmServer>(options);
}

}  // namespace

// The offsets keep the kinds apart for one count: 100 versions pass 6100, 7100 and 8100 as the
// second argument. Changing one here changes it for benchmark and server alike.
GenGraphs EndToEndGraphs(std::size_t versions) { return MakeGraphs(versions, 6000 + versions); }
GenGraphs LinkGraphs(std::size_t versions) { return MakeGraphs(versions, 7000 + versions); }
GenGraphs DelayedLinkGraphs(std::size_t versions) { return MakeGraphs(versions, 8000 + versions); }

// For 100 versions, compressed, this gives "end-to-end", "100", "compressed". MakeSiteServer reads
// the words by position, so their order must change in both places.
std::vector<std::string> EndToEndSite(std::size_t versions, bool compressed) {
  return {kEndToEnd, std::to_string(versions), compressed ? kCompressed : kPlain};
}

std::vector<std::string> LinkSite(std::size_t versions, bool compressed) {
  return {kLink, std::to_string(versions), compressed ? kCompressed : kPlain};
}

std::vector<std::string> DelayedLinkSite(std::size_t versions, bool compressed, const std::string& host) {
  return {kDelayedLink, std::to_string(versions), compressed ? kCompressed : kPlain, host};
}

std::unique_ptr<mockplm::MockPlmServer> MakeSiteServer(const std::vector<std::string>& words) {
  if (words.size() < 2) return nullptr;
  char* end = nullptr;
  const unsigned long long versions = std::strtoull(words[1].c_str(), &end, 10);
  // Text without leading digits parses as 0 and is refused along with a real 0; "12x" is refused
  // because parsing stops at the x.
  if (versions == 0 || *end != '\0') return nullptr;
  // The size is tested first, so that a list of two words is never indexed at 2.
  const bool coded = words.size() >= 3 && (words[2] == kCompressed || words[2] == kPlain);
  // The number of words must match exactly: a link site with a host added gets null, and so does a
  // delayed link without one.
  if (words.size() == 3 && coded && words[0] == kEndToEnd) return EndToEndServer(versions, words[2] == kCompressed);
  if (words.size() == 3 && coded && words[0] == kLink) return LinkServer(versions, words[2] == kCompressed);
  if (words.size() == 4 && coded && words[0] == kDelayedLink) {
    return DelayedLinkServer(versions, words[2] == kCompressed, words[3]);
  }
  return nullptr;
}

}  // namespace qorbench

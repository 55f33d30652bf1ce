// The mock servers that the end-to-end and link benchmarks talk to, each named by a few
// words, so that a benchmark and the server process it starts (`bench_child serve WORDS...`)
// make the same graphs from them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "GeneratedGraphs.h"
#include "MockPlmServer.h"

namespace qorbench {

inline constexpr const char* kBenchSecurityContext = "ctx-bench";

// A slow link: 100 Mbit/s and 20 ms before each answer.
struct Link {
  long long bytesPerSecond = 0;
  int delayMs = 0;
};
inline constexpr Link kBenchLink{12500000, 20};

// The graphs of each kind of site, of `versions` versions in all.
GenGraphs EndToEndGraphs(std::size_t versions);
GenGraphs LinkGraphs(std::size_t versions);
GenGraphs DelayedLinkGraphs(std::size_t versions);

// The words of a site. End to end: the graphs as the server's dataset, answers written anew
// for each POST, sent as they are or, when `compressed`, compressed as the request accepts, and
// every POST whose body is not the request for all their version ids refused. Link: the answer listing every graph, made once and sent for
// each POST behind kBenchLink, compressed as it goes when `compressed` and the request
// accepts it.
std::vector<std::string> EndToEndSite(std::size_t versions, bool compressed = false);
std::vector<std::string> LinkSite(std::size_t versions, bool compressed);
// Delayed link: the graphs as the server's dataset, answers written anew for each POST (only
// the graphs asked for, as a real server does), compressed when `compressed` and the request
// accepts it, no pacing (the link between namespaces delays them), listening on `host`.
std::vector<std::string> DelayedLinkSite(std::size_t versions, bool compressed, const std::string& host);

// The server `words` name, not started and keeping no record of requests; null for words
// that name none.
std::unique_ptr<mockplm::MockPlmServer> MakeSiteServer(const std::vector<std::string>& words);

}  // namespace qorbench

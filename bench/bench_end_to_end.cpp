// End to end on loopback: populate for n ids against the mock PLM server in a process of its
// own (ServerProcess.h), as a real server never shares its client's heap.
//
// Module: PopulateModelVersionInfo for every version id of graphs holding n versions, the
// live road: CSRF GET, POST, answer, rows. Clearing the table between runs is not timed.
// Limit: bare libcurl (one handle, connection and cookie reused) doing the same GET and a
// POST of the same body bytes, then a simdjson DOM parse of the answer. BareCurlFresh (proof):
// the same with the answer's buffer and the parser made anew each run. BareCurlKept (proof):
// the same exchange made once for the process, so its parser is never freed.
// The server writes the answer anew for each POST, with the writer that makes the answers of
// the other benchmarks; that work is on both sides. It refuses a POST whose body is not the
// expected one, which fails the run. The report runs each side in a process of its own.
#include <map>
#include <memory>

#include "BareExchange.h"
#include "BenchSupport.h"
#include "GeneratedGraphs.h"
#include "ModuleConnection.h"
#include "ModuleHarness.h"
#include "ServedSites.h"
#include "ServerProcess.h"

namespace {

using qorbench::kBenchSecurityContext;
using qorbench::PerSize;

const std::vector<std::size_t> kSizes = {1000, 10000, 100000};

// A server process of its own per size; the connection "PLM1" names the one in use.
struct Site {
  std::unique_ptr<qorbench::ServerProcess> server;
  std::vector<std::string> ids;
  std::string body;
};

Site MakeSite(std::size_t versions) {
  Site site{qorbench::ServerProcess::Start(qorbench::EndToEndSite(versions)),
            qorbench::AllVersionIds(qorbench::EndToEndGraphs(versions)), {}};
  site.body = qorbench::RequestBody(site.ids);
  return site;
}

const Site* SiteFor(benchmark::State& state, std::size_t versions) {
  const Site& site = PerSize<Site>(versions, MakeSite);
  if (site.server && qorbench::ConnectModule(site.server->Port(), kBenchSecurityContext)) return &site;
  state.SkipWithError("cannot start the server");
  return nullptr;
}

std::string ApplicationUrl(const Site& site) { return site.server->Origin() + "/plm"; }

// A body other than the expected one is refused, so a run that sent one fails here.
void Module(benchmark::State& state, std::size_t versions) {
  const Site* site = SiteFor(state, versions);
  if (!site) return;
  auto service = qorbench::NewVersionService();
  const QOROmxArray<QORUnicodeString> ids = qorbench::ToArray(site->ids);
  if (!service || FAILED(service->PopulateModelVersionInfo(ids))) return state.SkipWithError("populate failed");
  for (auto _ : state) {
    state.PauseTiming();
    (void)service->ClearAllModelVersionServiceData();
    state.ResumeTiming();
    if (FAILED(service->PopulateModelVersionInfo(ids))) return state.SkipWithError("populate failed");
  }
}

// The bare exchange's loop over an exchange made for it or kept by the process.
void RunBare(benchmark::State& state, std::size_t versions, const Site& site, qorbench::BareExchange& exchange,
             bool freshMemory) {
  if (!exchange.Run(site.body)) return state.SkipWithError("the bare exchange failed");
  for (auto _ : state) {
    if (!exchange.Run(site.body, freshMemory)) return state.SkipWithError("the bare exchange failed");
  }
  state.counters["answer_bytes"] = static_cast<double>(exchange.Answer().size());
  state.counters["answer_bytes_per_version"] =
      static_cast<double>(exchange.Answer().size()) / static_cast<double>(versions);
}

void Bare(benchmark::State& state, std::size_t versions, bool freshMemory) {
  const Site* site = SiteFor(state, versions);
  if (!site) return;
  qorbench::BareExchange exchange(ApplicationUrl(*site), kBenchSecurityContext);
  RunBare(state, versions, *site, exchange, freshMemory);
}

void BareCurl(benchmark::State& state, std::size_t versions) { Bare(state, versions, false); }
void BareCurlFresh(benchmark::State& state, std::size_t versions) { Bare(state, versions, true); }

// One exchange per size for the whole process, as the module's thread keeps its session and
// parser from one service to the next: its parser is never freed.
void BareCurlKept(benchmark::State& state, std::size_t versions) {
  const Site* site = SiteFor(state, versions);
  if (!site) return;
  static std::map<std::size_t, std::unique_ptr<qorbench::BareExchange>> kept;
  std::unique_ptr<qorbench::BareExchange>& exchange = kept[versions];
  if (!exchange) exchange = std::make_unique<qorbench::BareExchange>(ApplicationUrl(*site), kBenchSecurityContext);
  RunBare(state, versions, *site, *exchange, false);
}

}  // namespace

int main(int argc, char** argv) {
  qorbench::RegisterSizes("EndToEnd", "Module", kSizes, Module);
  qorbench::RegisterSizes("EndToEnd", "BareCurl", kSizes, BareCurl);
  qorbench::RegisterSizes("EndToEnd", "BareCurlFresh", kSizes, BareCurlFresh);
  qorbench::RegisterSizes("EndToEnd", "BareCurlKept", kSizes, BareCurlKept);
  return qorbench::RunBenchmarks(argc, argv);
}

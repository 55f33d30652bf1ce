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
// EndToEndCompressed: the module and the bare exchange again against a server that compresses
// its answers as it sends them, the module accepting the codings it accepts by default, the bare
// exchange asking for the same; a run whose answers did not go compressed fails.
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

// A server process of its own per size and coding; the connection "PLM1" names the one in use.
struct Site {
  std::unique_ptr<qorbench::ServerProcess> server;
  std::vector<std::string> ids;
  std::string body;
  bool compressed = false;
};

Site MakeSite(std::size_t versions, bool compressed) {
  Site site{qorbench::ServerProcess::Start(qorbench::EndToEndSite(versions, compressed)),
            qorbench::AllVersionIds(qorbench::EndToEndGraphs(versions)), {}, compressed};
  site.body = qorbench::RequestBody(site.ids);
  return site;
}

const Site* SiteFor(benchmark::State& state, std::size_t versions, bool compressed) {
  // Each lambda has its own cache.
  const Site& site = compressed ? PerSize<Site>(versions, [](std::size_t n) { return MakeSite(n, true); })
                                : PerSize<Site>(versions, [](std::size_t n) { return MakeSite(n, false); });
  if (site.server && qorbench::ConnectModule(site.server->Port(), kBenchSecurityContext)) return &site;
  state.SkipWithError("cannot start the server");
  return nullptr;
}

// After a side's runs: whether the server sent its answers in the coding the site stands for.
void CheckCoding(benchmark::State& state, const Site& site) {
  if (state.error_occurred()) return;
  const long sentCompressed = site.server->CompressedAnswers();
  if (sentCompressed < 0) return state.SkipWithError("the server does not tell its codings");
  if (site.compressed != (sentCompressed > 0)) state.SkipWithError("the answers went in another coding");
}

std::string ApplicationUrl(const Site& site) { return site.server->Origin() + "/plm"; }

// A body other than the expected one is refused, so a run that sent one fails here.
void Populate(benchmark::State& state, std::size_t versions, bool compressed) {
  const Site* site = SiteFor(state, versions, compressed);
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
  CheckCoding(state, *site);
}

void Module(benchmark::State& state, std::size_t versions) { Populate(state, versions, false); }
void ModuleCompressed(benchmark::State& state, std::size_t versions) { Populate(state, versions, true); }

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

void Bare(benchmark::State& state, std::size_t versions, bool freshMemory, bool compressed = false) {
  const Site* site = SiteFor(state, versions, compressed);
  if (!site) return;
  qorbench::BareExchange exchange(ApplicationUrl(*site), kBenchSecurityContext);
  if (compressed) exchange.AcceptEveryCoding();
  RunBare(state, versions, *site, exchange, freshMemory);
  CheckCoding(state, *site);
}

void BareCurl(benchmark::State& state, std::size_t versions) { Bare(state, versions, false); }
void BareCurlFresh(benchmark::State& state, std::size_t versions) { Bare(state, versions, true); }
void BareCurlCompressed(benchmark::State& state, std::size_t versions) { Bare(state, versions, false, true); }

// One exchange per size for the whole process, as the module's thread keeps its session and
// parser from one service to the next: its parser is never freed.
void BareCurlKept(benchmark::State& state, std::size_t versions) {
  const Site* site = SiteFor(state, versions, false);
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
  qorbench::RegisterSizes("EndToEndCompressed", "Module", kSizes, ModuleCompressed);
  qorbench::RegisterSizes("EndToEndCompressed", "BareCurl", kSizes, BareCurlCompressed);
  return qorbench::RunBenchmarks(argc, argv);
}

// End to end on loopback: populate for n ids against the mock PLM server in this process.
//
// Module: PopulateModelVersionInfo for every version id of graphs holding n versions, the
// live road: CSRF GET, POST, answer, rows. Clearing the table between runs is not timed.
// Limit: bare libcurl (one handle, connection and cookie reused) doing the same GET and a
// POST of the same body bytes, then a simdjson DOM parse of the answer. BareCurlFresh (proof):
// the same with the answer's buffer and the parser made anew each run. BareCurlKept (proof):
// the same exchange made once for the process, so its parser is never freed.
// The server writes the answer anew for each POST, with the writer that makes the answers of
// the other benchmarks; that work is on both sides. The report runs each side in a process of
// its own.
#include <map>
#include <memory>

#include "BareExchange.h"
#include "BenchSupport.h"
#include "GeneratedGraphs.h"
#include "MockPlmServer.h"
#include "ModuleConnection.h"
#include "ModuleHarness.h"

namespace {

using qorbench::PerSize;

const std::vector<std::size_t> kSizes = {1000, 10000, 100000};
constexpr const char* kSecurityContext = "ctx-bench";

// A server of its own per size; the connection "PLM1" names the one in use.
struct Site {
  std::unique_ptr<mockplm::MockPlmServer> server;
  std::vector<std::string> ids;
  std::string body;
};

Site MakeSite(std::size_t versions) {
  const qorbench::GenGraphs graphs = qorbench::MakeGraphs(versions, 6000 + versions);
  mockplm::Options options;
  options.uri = "/plm";
  options.securityContext = kSecurityContext;
  options.dataset = qorbench::ToDataset(graphs);
  // The bare exchange asks for no coding: both sides get the answers as they are.
  options.compress = false;
  Site site{std::make_unique<mockplm::MockPlmServer>(options), qorbench::AllVersionIds(graphs), {}};
  site.body = qorbench::RequestBody(site.ids);
  if (!site.server->Start()) site.server.reset();
  return site;
}

const Site* SiteFor(benchmark::State& state, std::size_t versions) {
  const Site& site = PerSize<Site>(versions, MakeSite);
  if (site.server && qorbench::ConnectModule(*site.server, kSecurityContext)) return &site;
  state.SkipWithError("cannot start the server");
  return nullptr;
}

// Both sides must send the same bytes for the comparison to hold.
bool SameBodySent(const mockplm::MockPlmServer& server, const std::string& body) {
  for (const mockplm::RecordedRequest& request : server.Requests()) {
    if (request.method == "POST" && request.body != body) return false;
  }
  return true;
}

void Module(benchmark::State& state, std::size_t versions) {
  const Site* site = SiteFor(state, versions);
  if (!site) return;
  auto service = qorbench::NewVersionService();
  const QOROmxArray<QORUnicodeString> ids = qorbench::ToArray(site->ids);
  site->server->ClearRequests();
  if (!service || FAILED(service->PopulateModelVersionInfo(ids)) ||
      !SameBodySent(*site->server, site->body)) {
    return state.SkipWithError("populate failed");
  }
  for (auto _ : state) {
    state.PauseTiming();
    (void)service->ClearAllModelVersionServiceData();
    site->server->ClearRequests();
    state.ResumeTiming();
    if (FAILED(service->PopulateModelVersionInfo(ids))) return state.SkipWithError("populate failed");
  }
}

// The bare exchange's loop over an exchange made for it or kept by the process.
void RunBare(benchmark::State& state, std::size_t versions, const Site& site, qorbench::BareExchange& exchange,
             bool freshMemory) {
  site.server->ClearRequests();
  if (!exchange.Run(site.body) || !SameBodySent(*site.server, site.body)) {
    return state.SkipWithError("the bare exchange failed");
  }
  for (auto _ : state) {
    state.PauseTiming();
    site.server->ClearRequests();
    state.ResumeTiming();
    if (!exchange.Run(site.body, freshMemory)) return state.SkipWithError("the bare exchange failed");
  }
  state.counters["answer_bytes"] = static_cast<double>(exchange.Answer().size());
  state.counters["answer_bytes_per_version"] =
      static_cast<double>(exchange.Answer().size()) / static_cast<double>(versions);
}

void Bare(benchmark::State& state, std::size_t versions, bool freshMemory) {
  const Site* site = SiteFor(state, versions);
  if (!site) return;
  qorbench::BareExchange exchange(site->server->Origin() + "/plm", kSecurityContext);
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
  if (!exchange) {
    exchange = std::make_unique<qorbench::BareExchange>(site->server->Origin() + "/plm", kSecurityContext);
  }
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

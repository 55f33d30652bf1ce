// Populate over a slow link: 100 Mbit/s (12,500,000 bytes a second) and 20 ms before each
// answer, the mock server pacing its writes on loopback in a process of its own
// (ServerProcess.h).
//
// Uncompressed / Compressed: the module's populate for the latest version of every graph of
// n versions, its answer (about 510 bytes a version) sent as it is or compressed. BareCurl:
// bare libcurl asking for the same codings as the module, the same GET and POST, then a
// simdjson DOM parse, against the compressed server. Clearing the table is not timed.
#include <atomic>

#include "BareExchange.h"
#include "BenchSupport.h"
#include "GeneratedGraphs.h"
#include "ModuleConnection.h"
#include "ModuleHarness.h"
#include "QORHttpClient.h"
#include "ServedSites.h"
#include "ServerProcess.h"

namespace {

using qorbench::kBenchSecurityContext;
using qorbench::PerSize;
using qorbench::ServerProcess;

const std::vector<std::size_t> kSizes = {1000, 100000};

struct Site {
  std::unique_ptr<ServerProcess> plain;
  std::unique_ptr<ServerProcess> compressed;
  std::vector<std::string> ids;
  std::string body;
  std::size_t answerBytes = 0;
};

Site MakeSite(std::size_t versions) {
  const qorbench::GenGraphs graphs = qorbench::LinkGraphs(versions);
  Site site;
  site.plain = ServerProcess::Start(qorbench::LinkSite(versions, false));
  site.compressed = ServerProcess::Start(qorbench::LinkSite(versions, true));
  site.ids = qorbench::LatestVersionIds(graphs);
  site.body = qorbench::RequestBody(site.ids);
  site.answerBytes = qorbench::AnswerJson(graphs).size();
  return site;
}

ServerProcess* ServerFor(benchmark::State& state, std::size_t versions, bool compressed, const Site*& site) {
  site = &PerSize<Site>(versions, MakeSite);
  ServerProcess* server = compressed ? site->compressed.get() : site->plain.get();
  if (server != nullptr && qorbench::ConnectModule(server->Port(), kBenchSecurityContext)) return server;
  state.SkipWithError("cannot start the server");
  return nullptr;
}

void Populate(benchmark::State& state, std::size_t versions, bool compressed) {
  const Site* site = nullptr;
  ServerProcess* server = ServerFor(state, versions, compressed, site);
  if (server == nullptr) return;
  auto service = qorbench::NewVersionService();
  if (!service) return state.SkipWithError("no version service");
  const QOROmxArray<QORUnicodeString> ids = qorbench::ToArray(site->ids);
  // The bytes the answer took on the wire, which the link's time follows.
  std::atomic<long long> wireBytes{0};
  QORHttpClient::SetObserver([&wireBytes](const QORHttpExchange& exchange) {
    if (exchange.method == "POST") wireBytes = exchange.bytesReceived;
  });
  for (auto _ : state) {
    state.PauseTiming();
    (void)service->ClearAllModelVersionServiceData();
    state.ResumeTiming();
    if (FAILED(service->PopulateModelVersionInfo(ids))) {
      state.SkipWithError("populate failed");
      break;
    }
  }
  QORHttpClient::SetObserver(nullptr);
  if (state.error_occurred()) return;
  const long sentCompressed = server->CompressedAnswers();
  if (sentCompressed < 0) return state.SkipWithError("the server does not tell its codings");
  if (compressed != (sentCompressed > 0)) return state.SkipWithError("the answers went in another coding");
  state.counters["answer_bytes"] = static_cast<double>(site->answerBytes);
  state.counters["wire_bytes"] = static_cast<double>(wireBytes.load());
}

void Uncompressed(benchmark::State& state, std::size_t versions) { Populate(state, versions, false); }
void Compressed(benchmark::State& state, std::size_t versions) { Populate(state, versions, true); }

void BareCurl(benchmark::State& state, std::size_t versions) {
  const Site* site = nullptr;
  const ServerProcess* server = ServerFor(state, versions, true, site);
  if (server == nullptr) return;
  qorbench::BareExchange exchange(server->Origin() + "/plm", kBenchSecurityContext);
  exchange.AcceptEveryCoding();
  for (auto _ : state) {
    if (!exchange.Run(site->body)) return state.SkipWithError("the bare exchange failed");
  }
  if (exchange.Answer().size() != site->answerBytes) return state.SkipWithError("the bare answer is not whole");
}

}  // namespace

int main(int argc, char** argv) {
  qorbench::RegisterSizes("Link", "Uncompressed", kSizes, Uncompressed);
  qorbench::RegisterSizes("Link", "Compressed", kSizes, Compressed);
  qorbench::RegisterSizes("Link", "BareCurl", kSizes, BareCurl);
  return qorbench::RunBenchmarks(argc, argv);
}

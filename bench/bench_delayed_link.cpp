// Populate over a real delayed link (DelayedLink.h): the mock server in one network namespace
// of its own, the client in another, 20 ms each way at 100 or 10 Mbit/s.
//
// DelayedLinkNNM/Hvkweb{Plain,Compressed}/n: `hvkweb versions` with its default settings for
// the latest version of every graph of n versions (about 512 bytes a version), its table
// thrown away; the server answers as it is or compressed. DelayedLinkNNM/Curl{Plain,
// Compressed}/n: `curl --compressed` making the same two requests on one connection, the CSRF
// GET then the POST with the same body and headers. curl's command line cannot carry the
// token of one answer into the next request, so its POST carries the cookie and token of a
// session opened before the run (the GET opens another, as hvkweb's does): the same bytes
// and round trips. DelayedLinkNginx/Hvkweb/n: hvkweb for n ids (every version id of graphs
// of n versions) through nginx with its stock 1 MB request-body limit, over 100 Mbit/s.
//
// hvkweb runs that fail are timed all the same and counted in "completed" (0), which the
// report shows; a curl run that fails fails the benchmark.
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "BenchSupport.h"
#include "ChildRun.h"
#include "DelayedLink.h"
#include "GeneratedGraphs.h"
#include "NginxProxy.h"
#include "QORHvkWireFormat.h"
#include "ServedSites.h"
#include "ServerProcess.h"

namespace {

using qorbench::DelayedLink;
using qorbench::LinkShape;
using qorbench::NginxProxy;
using qorbench::ServerProcess;

constexpr LinkShape k100Mbit{12500000, 20};
constexpr LinkShape k10Mbit{1250000, 20};
const std::vector<std::size_t> kSizes = {1000, 10000, 100000};
const std::vector<std::size_t> kNginxSizes = {1000, 60000};
// Every run is bounded: the slowest one expected, 100,000 versions at 10 Mbit/s, takes
// under a minute.
constexpr std::chrono::minutes kRunLimit{5};
const std::string kMaxTime = "300";

// The clients reach only the server on the link, whatever proxies the environment names.
const qorbench::Environment kDirect = {{"NO_PROXY", "*"}, {"no_proxy", "*"}};

// One server on the link: the ids asked and the files the clients read.
struct Site {
  std::unique_ptr<ServerProcess> server;
  std::string url;
  std::string idsFile;
  std::string bodyFile;
  // curl's headers, in files: a token or a context on a command line is anyone's to read.
  std::string getHeaders;
  std::string postHeaders;
  // nginx in front of this server, when asked for; it goes before the server.
  std::unique_ptr<NginxProxy> nginx;
};

// The link of this process and its servers, made on first use; the servers go before the link.
struct Road {
  std::unique_ptr<DelayedLink> link;
  std::map<std::string, Site> sites;
};

Road& TheRoad() {
  static Road road;
  return road;
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  return static_cast<bool>(file);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

DelayedLink* LinkOf(const LinkShape& shape, std::string& why) {
  Road& road = TheRoad();
  if (road.link && road.link->Shape() == shape) return road.link.get();
  road.sites.clear();
  road.link = DelayedLink::Make(shape, why);
  return road.link.get();
}

std::string TextBetween(const std::string& text, const std::string& before, const std::string& after) {
  const std::size_t start = text.find(before);
  if (start == std::string::npos) return {};
  const std::size_t from = start + before.size();
  return text.substr(from, text.find_first_of(after, from) - from);
}

// Opens the session whose cookie and token curl's POSTs carry.
bool OpenCurlSession(const DelayedLink& link, Site& site, std::string& why) {
  const std::string folder = link.Folder();
  const std::string headers = folder + "/session.headers";
  const std::string body = folder + "/session.json";
  std::vector<std::string> argv = link.InClient();
  argv.insert(argv.end(), {qorbench::FindProgram("curl"), "-sS", "--fail", "--max-time", kMaxTime, "-D", headers,
                           "-o", body, site.url + qorwire::kCsrfPath});
  const std::optional<qorbench::ChildOutcome> run = qorbench::RunChildWithin(argv, kRunLimit, {}, kDirect);
  const std::string cookie = TextBetween(ReadFile(headers), "JSESSIONID=", ";\r\n");
  const std::string token = TextBetween(ReadFile(body), "\"value\":\"", "\"");
  if (!run || run->exitCode != 0 || cookie.empty() || token.empty()) {
    why = "curl's CSRF GET failed";
    return false;
  }
  site.getHeaders = folder + "/get.headers";
  site.postHeaders = folder + "/post.headers";
  const std::string post = std::string(qorwire::kSecurityContextHeader) + ": " + qorbench::kBenchSecurityContext +
                           "\nCookie: JSESSIONID=" + cookie + "\n" + qorwire::kCsrfTokenHeader + ": " + token +
                           "\nAccept: application/json\nContent-Type: application/json\n";
  return WriteFile(site.getHeaders, "Cache-control: no-cache\n") && WriteFile(site.postHeaders, post);
}

// The site of `versions` (compressed or not) on the link of `shape`, asked for the latest
// version of every graph, or for every version when `allVersions`.
Site* SiteFor(benchmark::State& state, const LinkShape& shape, std::size_t versions, bool compressed,
              bool allVersions) {
  std::string why;
  DelayedLink* link = LinkOf(shape, why);
  if (link == nullptr) {
    state.SkipWithError(("cannot make the link: " + why).c_str());
    return nullptr;
  }
  const std::string key = std::to_string(versions) + (compressed ? "c" : "p") + (allVersions ? "a" : "l");
  Road& road = TheRoad();
  const auto known = road.sites.find(key);
  if (known != road.sites.end()) return &known->second;
  Site site;
  site.server = ServerProcess::Start(qorbench::DelayedLinkSite(versions, compressed, DelayedLink::kServerAddress),
                                     link->InServer());
  if (!site.server) {
    state.SkipWithError("cannot start the server");
    return nullptr;
  }
  site.url = "http://" + std::string(DelayedLink::kServerAddress) + ":" + std::to_string(site.server->Port()) + "/plm";
  const qorbench::GenGraphs graphs = qorbench::DelayedLinkGraphs(versions);
  const std::vector<std::string> ids =
      allVersions ? qorbench::AllVersionIds(graphs) : qorbench::LatestVersionIds(graphs);
  std::string lines;
  for (const std::string& id : ids) lines += id + "\n";
  site.idsFile = link->Folder() + "/ids-" + key;
  site.bodyFile = link->Folder() + "/body-" + key;
  if (!WriteFile(site.idsFile, lines) || !WriteFile(site.bodyFile, qorbench::RequestBody(ids))) {
    state.SkipWithError("cannot write the request's files");
    return nullptr;
  }
  if (!OpenCurlSession(*link, site, why)) {
    state.SkipWithError(why.c_str());
    return nullptr;
  }
  return &road.sites.emplace(key, std::move(site)).first->second;
}

// The last line hvkweb said on stderr.
std::string LastLine(const std::string& path) {
  std::string text = ReadFile(path);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.find_last_of('\n') + 1);
}

// Runs hvkweb's versions against `url` for the ids of `site` each iteration.
void RunHvkweb(benchmark::State& state, const DelayedLink& link, const Site& site, const std::string& url) {
  std::vector<std::string> argv = link.InClient();
  argv.insert(argv.end(), {qorbench::ProgramBeside("hvkweb"), "versions", "--server", url, "--ids-from", site.idsFile});
  qorbench::Environment env = kDirect;
  env.emplace_back("HVKWEB_SECURITY_CONTEXT", qorbench::kBenchSecurityContext);
  const std::string errors = link.Folder() + "/hvkweb.err";
  bool completed = true;
  for (auto _ : state) {
    const std::optional<qorbench::ChildOutcome> run = qorbench::RunChildWithin(argv, kRunLimit, {{}, errors}, env);
    if (!run) {
      state.SkipWithError("hvkweb did not start");
      break;
    }
    if (run->exitCode == 0) continue;
    if (completed) std::cerr << url << ": hvkweb exited " << run->exitCode << ": " << LastLine(errors) << "\n";
    completed = false;
  }
  state.counters["completed"] = completed ? 1 : 0;
}

void Hvkweb(benchmark::State& state, LinkShape shape, std::size_t versions, bool compressed) {
  const Site* site = SiteFor(state, shape, versions, compressed, false);
  if (site == nullptr) return;
  RunHvkweb(state, *TheRoad().link, *site, site->url);
}

void Curl(benchmark::State& state, LinkShape shape, std::size_t versions, bool compressed) {
  const Site* site = SiteFor(state, shape, versions, compressed, false);
  if (site == nullptr) return;
  const DelayedLink& link = *TheRoad().link;
  const std::string out = link.Folder() + "/curl.out";
  std::vector<std::string> argv = link.InClient();
  argv.insert(argv.end(), {qorbench::FindProgram("curl"), "-sS", "--fail", "--compressed", "--max-time", kMaxTime,
                           "-H", "@" + site->getHeaders, "-o", "/dev/null", site->url + qorwire::kCsrfPath, "--next",
                           "-sS", "--fail", "--compressed", "--max-time", kMaxTime, "-H", "@" + site->postHeaders,
                           "--data-binary", "@" + site->bodyFile, "-o", "/dev/null", "-w", "%{size_download}",
                           site->url + qorwire::VersionGraphTarget()});
  for (auto _ : state) {
    const std::optional<qorbench::ChildOutcome> run = qorbench::RunChildWithin(argv, kRunLimit, {out, {}}, kDirect);
    if (!run || run->exitCode != 0) {
      state.SkipWithError("curl failed");
      break;
    }
  }
  state.counters["wire_bytes"] = std::atof(ReadFile(out).c_str());
}

void ThroughNginx(benchmark::State& state, std::size_t ids) {
  Site* site = SiteFor(state, k100Mbit, ids, false, true);
  if (site == nullptr) return;
  const DelayedLink& link = *TheRoad().link;
  if (!site->nginx) {
    // Each site's nginx listens on a port of its own, beside those started before.
    static int started = 0;
    std::string why;
    const std::string upstream = std::string(DelayedLink::kServerAddress) + ":" + std::to_string(site->server->Port());
    site->nginx = NginxProxy::Start(link, 8080 + started++, upstream, why);
    if (!site->nginx) return state.SkipWithError(why.c_str());
  }
  const std::string url =
      "http://" + std::string(DelayedLink::kServerAddress) + ":" + std::to_string(site->nginx->Port()) + "/plm";
  RunHvkweb(state, link, *site, url);
}

using Side = void (*)(benchmark::State&, LinkShape, std::size_t, bool);

void Register(const std::string& figure, const LinkShape& shape) {
  const std::pair<const char*, Side> sides[] = {{"Hvkweb", Hvkweb}, {"Curl", Curl}};
  for (const bool compressed : {false, true}) {
    for (const std::size_t n : kSizes) {
      for (const auto& [side, run] : sides) {
        const std::string name = figure + "/" + side + (compressed ? "Compressed/" : "Plain/") + std::to_string(n);
        benchmark::RegisterBenchmark(name.c_str(), run, shape, n, compressed)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The files of a session (its cookie, its token) are this user's alone.
  umask(077);
  // A server or a link process that ended must fail the write that reaches it, not end this one.
  std::signal(SIGPIPE, SIG_IGN);
  const std::string why = DelayedLink::WhyNot();
  if (!why.empty()) {
    std::cerr << "bench_delayed_link: skipped: " << why << "\n";
  } else {
    Register("DelayedLink100M", k100Mbit);
    Register("DelayedLink10M", k10Mbit);
    qorbench::RegisterOnce("DelayedLinkNginx", "Hvkweb", kNginxSizes, ThroughNginx);
  }
  return qorbench::RunBenchmarks(argc, argv);
}

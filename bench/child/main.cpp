// bench_child: the programs that the benchmarks run in a process of their own.
//
//   bench_child measure PROGRAM [ARG...]   runs PROGRAM and prints its exit code, seconds and
//                                          peak resident bytes (ru_maxrss) on one line
//   bench_child populate IDS_FILE [PORT]   the module alone: one PopulateModelVersionInfo of
//                                          the file's ids (one a line), answered by the replay
//                                          that the environment selects, or with PORT by the
//                                          bench server on that loopback port
//   bench_child parse JSON_FILE            simdjson's DOM parse of the file, a fresh parser
//   bench_child serve WORDS...             the mock server of a site (ServedSites.h): prints
//                                          its port, answers "compressed" with the count of
//                                          answers sent compressed, serves until its input
//                                          ends or its parent dies
//   bench_child tied PROGRAM [ARG...]      becomes PROGRAM (a path), killed when its parent
//                                          dies, for programs that do not end with their input
//
// populate and parse exit 0 when the work succeeded, serve when it could listen.
#include <malloc.h>
#include <simdjson.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "ModuleConnection.h"
#include "ModuleHarness.h"
#include "ServedSites.h"

namespace {

int Measure(const std::vector<std::string>& argv) {
  const std::optional<qorbench::ChildOutcome> outcome = qorbench::RunChild(argv);
  if (!outcome) return 1;
  std::cout << qorbench::OutcomeLine(*outcome);
  return 0;
}

int Populate(const std::string& idsFile, const std::string& port = {}) {
  if (!port.empty() && !qorbench::ConnectModule(std::atoi(port.c_str()), qorbench::kBenchSecurityContext)) return 1;
  std::ifstream file(idsFile);
  std::vector<std::string> ids;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty()) ids.push_back(line);
  }
  const auto service = qorbench::NewVersionService();
  if (ids.empty() || !service) return 1;
  return SUCCEEDED(service->PopulateModelVersionInfo(qorbench::ToArray(ids))) ? 0 : 1;
}

int Parse(const std::string& jsonFile) {
  simdjson::padded_string text;
  if (simdjson::padded_string::load(jsonFile).get(text) != simdjson::SUCCESS) return 1;
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  return parser.parse(text).get(root) == simdjson::SUCCESS ? 0 : 1;
}

int Serve(const std::vector<std::string>& words) {
  // The end of its input stops it; the signal also when its parent is killed while another
  // process still holds that pipe.
  (void)prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The server keeps its heap's pages. With glibc's thresholds moving as it frees, it handed
  // back some 18 MB after each answer and faulted them in again with the next (at 100,000
  // versions a fresh mapping for each answer): a cost a real server's client never sees, added
  // alike to every side it answers.
  (void)mallopt(M_MMAP_MAX, 0);
  (void)mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // One heap for every worker: a worker's heap of its own is made of 64 MiB pieces, which an
  // answer that large outgrows, so it was mapped afresh for each answer all the same.
  (void)mallopt(M_ARENA_MAX, 1);
  const std::unique_ptr<mockplm::MockPlmServer> server = qorbench::MakeSiteServer(words);
  if (!server || !server->Start()) return 1;
  std::cout << server->Port() << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
    if (line == "compressed") std::cout << server->CompressedAnswers() << std::endl;
  }
  server->Stop();
  return 0;
}

int Tied(std::vector<std::string> argv) {
  (void)prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  execv(pointers[0], pointers.data());
  std::cerr << "bench_child: cannot run " << argv[0] << "\n";
  return 127;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "measure") return Measure({args.begin() + 1, args.end()});
  if (args.size() == 2 && args[0] == "populate") return Populate(args[1]);
  if (args.size() == 3 && args[0] == "populate") return Populate(args[1], args[2]);
  if (args.size() == 2 && args[0] == "parse") return Parse(args[1]);
  if (args.size() >= 2 && args[0] == "serve") return Serve({args.begin() + 1, args.end()});
  if (args.size() >= 2 && args[0] == "tied") return Tied({args.begin() + 1, args.end()});
  std::cerr << "usage: bench_child measure PROGRAM [ARG...] | populate IDS_FILE [PORT] | parse JSON_FILE | serve WORDS... | "
               "tied PROGRAM [ARG...]\n";
  return 2;
}

// qor_bench_report: runs every benchmark program found beside it, each benchmark repeated
// with its baseline interleaved at random, and prints one table of ratios of medians.
//
//   qor_bench_report [--smoke] [--repetitions=N] [--only=PROGRAM]
//
// --smoke runs each benchmark once at its smallest size: a check that nothing rotted, not a
// measurement. Exits non-zero when a program or a benchmark fails, not for a missed target.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "BenchRun.h"
#include "SummaryTable.h"

namespace {

const char* const kPrograms[] = {"bench_load", "bench_request_body", "bench_queries", "bench_memory",
                                 "bench_end_to_end", "bench_link"};

struct Options {
  bool smoke = false;
  int repetitions = 5;
  std::string only;
};

bool Parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--smoke") {
      options.smoke = true;
    } else if (argument.starts_with("--repetitions=")) {
      options.repetitions = std::stoi(argument.substr(14));
    } else if (argument.starts_with("--only=")) {
      options.only = argument.substr(7);
    } else {
      return false;
    }
  }
  return options.repetitions > 0;
}

std::string OwnFolder() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0) return ".";
  path.resize(static_cast<std::size_t>(length));
  return path.substr(0, path.find_last_of('/'));
}

// Memory figures are counts, not times: one run gives them.
std::vector<std::string> Arguments(const Options& options, const std::string& program) {
  std::vector<std::string> arguments = {"--benchmark_format=json"};
  if (program == "bench_memory" && !options.smoke) return arguments;
  if (options.smoke) {
    arguments.insert(arguments.end(),
                     {"--benchmark_filter=/1000$", "--benchmark_min_time=0.01", "--benchmark_repetitions=1"});
    return arguments;
  }
  arguments.insert(arguments.end(), {"--benchmark_repetitions=" + std::to_string(options.repetitions),
                                     "--benchmark_enable_random_interleaving=true",
                                     "--benchmark_report_aggregates_only=true"});
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::cerr << "usage: qor_bench_report [--smoke] [--repetitions=N] [--only=PROGRAM]\n";
    return 2;
  }
  const std::string folder = OwnFolder();
  qorreport::Results results;
  std::vector<std::string> errors;
  for (const char* program : kPrograms) {
    if (!options.only.empty() && options.only != program) continue;
    std::cerr << "running " << program << "\n";
    if (!qorreport::RunBenchmarkProgram(folder + "/" + program, Arguments(options, program), results,
                                        errors)) {
      errors.push_back(std::string(program) + ": did not run to the end");
    }
  }
  std::cout << qorreport::Render(qorreport::Summarise(results));
  for (const std::string& error : errors) std::cerr << "error: " << error << "\n";
  return errors.empty() ? 0 : 1;
}

// qor_bench_report: runs every benchmark program found beside it and prints one table of
// ratios of medians, each side measured beside its baseline in this run.
//
//   qor_bench_report [--smoke] [--repetitions=N] [--only=PROGRAM]
//
// Where a comparison is about load or memory, each side runs in a process of its own, so that
// no side reuses a heap that another side has warmed; the runs of the sides alternate, round
// after round, and a figure is the median of the rounds. A side named "...FirstCall" runs once
// in a fresh process per size. Other programs run once, their benchmarks repeated with the
// baselines interleaved at random inside the process.
// --smoke runs each benchmark once at its smallest size: a check that nothing rotted, not a
// measurement. Exits non-zero when a program or a benchmark fails, not for a missed target.
#include <unistd.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "BenchRun.h"
#include "Kernel.h"
#include "SummaryTable.h"

namespace {

enum class Isolation {
  // One process; its benchmarks repeated and interleaved inside it.
  Shared,
  // A process per side (per size for a first call), round after round.
  PerSide,
  // One process, each benchmark run once: the figures are counts.
  Once,
};

struct Program {
  const char* name;
  Isolation isolation;
  // It may list no benchmark where this machine cannot give what it needs (it says why on
  // stderr): then it is skipped, not failed.
  bool mayDecline = false;
};

const Program kPrograms[] = {
    {"bench_load", Isolation::PerSide},       {"bench_request_body", Isolation::Shared},
    {"bench_queries", Isolation::Shared},     {"bench_memory", Isolation::Once},
    {"bench_end_to_end", Isolation::PerSide}, {"bench_cli", Isolation::PerSide},
    {"bench_link", Isolation::PerSide},       {"bench_delayed_link", Isolation::PerSide, true},
    {"bench_python", Isolation::PerSide, true},
};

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

const std::vector<std::string> kJson = {"--benchmark_format=json"};
// The smallest size of every benchmark, whatever the library adds behind its name.
const std::string kSmokeFilter = "--benchmark_filter=/1000(/|$)";

std::vector<std::string> With(std::vector<std::string> arguments, const std::vector<std::string>& more) {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// What every run of the program gets besides the choice of benchmarks.
std::vector<std::string> Common(const Options& options) {
  if (options.smoke) return With(kJson, {"--benchmark_min_time=0.01"});
  return kJson;
}

// The processes of one round: each runs the benchmarks of one side (or one first call).
std::vector<std::vector<std::string>> Sides(const std::vector<std::string>& names) {
  std::map<std::string, std::vector<std::string>> bySide;
  std::vector<std::string> order;
  for (const std::string& name : names) {
    const std::string side = qorreport::LeadingParts(name, 2);
    const std::string group = side.ends_with("FirstCall") ? name : side;
    if (bySide.count(group) == 0) order.push_back(group);
    bySide[group].push_back(name);
  }
  std::vector<std::vector<std::string>> sides;
  for (const std::string& group : order) sides.push_back(bySide[group]);
  return sides;
}

std::string ExactFilter(const std::vector<std::string>& names) {
  std::string filter = "--benchmark_filter=^(";
  for (std::size_t i = 0; i < names.size(); ++i) filter += (i ? "|" : "") + names[i];
  return filter + ")$";
}

class Runner {
 public:
  Runner(const Options& options, std::string folder) : m_options(options), m_folder(std::move(folder)) {}

  void Run(const Program& program) {
    const std::string path = m_folder + "/" + program.name;
    std::cerr << "running " << program.name << "\n";
    switch (program.isolation) {
      case Isolation::Shared:
        return Once(path, program.name, SharedArguments());
      case Isolation::Once:
        return Once(path, program.name, m_options.smoke ? With(Common(m_options), {kSmokeFilter}) : kJson);
      case Isolation::PerSide:
        return PerSide(path, program);
    }
  }

  qorreport::Results Results() const { return qorreport::Medians(m_samples); }
  const std::vector<std::string>& Errors() const { return m_errors; }

 private:
  std::vector<std::string> SharedArguments() const {
    if (m_options.smoke) return With(Common(m_options), {kSmokeFilter, "--benchmark_repetitions=1"});
    return With(kJson,
                {"--benchmark_repetitions=" + std::to_string(m_options.repetitions),
                 "--benchmark_enable_random_interleaving=true", "--benchmark_report_aggregates_only=true"});
  }

  void Once(const std::string& path, const std::string& name, const std::vector<std::string>& arguments) {
    if (!qorreport::RunBenchmarkProgram(path, arguments, m_samples, m_errors))
      m_errors.push_back(name + ": did not run to the end");
  }

  void PerSide(const std::string& path, const Program& program) {
    const std::string name = program.name;
    std::vector<std::string> names;
    const std::vector<std::string> listing =
        m_options.smoke ? std::vector<std::string>{kSmokeFilter} : std::vector<std::string>{};
    const bool listed = qorreport::ListBenchmarks(path, listing, names);
    if (listed && names.empty() && program.mayDecline) {
      std::cerr << name << ": skipped\n";
      return;
    }
    if (!listed || names.empty()) {
      m_errors.push_back(name + ": cannot list its benchmarks");
      return;
    }
    const std::vector<std::vector<std::string>> sides = Sides(names);
    const int rounds = m_options.smoke ? 1 : m_options.repetitions;
    for (int round = 0; round < rounds; ++round) {
      // Each round starts at another side, so that no side always follows the same one.
      for (std::size_t i = 0; i < sides.size(); ++i) {
        const std::vector<std::string>& side = sides[(i + static_cast<std::size_t>(round)) % sides.size()];
        Once(path, name, With(Common(m_options), {ExactFilter(side)}));
      }
    }
  }

  const Options& m_options;
  const std::string m_folder;
  qorreport::Samples m_samples;
  std::vector<std::string> m_errors;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::cerr << "usage: qor_bench_report [--smoke] [--repetitions=N] [--only=PROGRAM]\n";
    return 2;
  }
  Runner runner(options, OwnFolder());
  for (const Program& program : kPrograms) {
    if (options.only.empty() || options.only == program.name) runner.Run(program);
  }
  const qorreport::Results results = runner.Results();
  std::cout << qorreport::KernelLine() << "\n\n"
            << qorreport::Render(qorreport::Summarise(results)) << "\n### This round's targets\n\n"
            << qorreport::Render(qorreport::SummariseRound(results));
  for (const std::string& error : runner.Errors()) std::cerr << "error: " << error << "\n";
  return runner.Errors().empty() ? 0 : 1;
}

/*
 * Registers one benchmark per size under a slash-joined name, and runs the selected ones from a
 * program's main. RegisterFirstCalls goes through RegisterOnce to RegisterSizes, so all three
 * share its naming and wall-clock timing. Registration must come before RunBenchmarks, which runs
 * only what is registered by then.
 */
#include "BenchSupport.h"

namespace qorbench {

std::vector<benchmark::internal::Benchmark*> RegisterSizes(const std::string& figure, const std::string& side,
                                                           const std::vector<std::size_t>& sizes,
                                                           SizedBenchmark run, benchmark::TimeUnit unit) {
  std::vector<benchmark::internal::Benchmark*> registered;
  for (const std::size_t n : sizes) {
    const std::string name = figure + "/" + side + "/" + std::to_string(n);
    // The figures are wall-clock times, also where children or server threads do the work, so
    // wall-clock time decides how many iterations make a run too.
    registered.push_back(benchmark::RegisterBenchmark(name.c_str(), run, n)->Unit(unit)->UseRealTime());
  }
  return registered;
}

void RegisterOnce(const std::string& figure, const std::string& side, const std::vector<std::size_t>& sizes,
                  SizedBenchmark run, benchmark::TimeUnit unit) {
  for (benchmark::internal::Benchmark* benchmark : RegisterSizes(figure, side, sizes, run, unit))
    benchmark->Iterations(1);
}

void RegisterFirstCalls(const std::string& figure, const std::string& side,
                        const std::vector<std::size_t>& sizes, SizedBenchmark run, benchmark::TimeUnit unit) {
  RegisterOnce(figure, side + "FirstCall", sizes, run, unit);
}

int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize takes out the flags it knows, so whatever is left is unknown and ends the program
  // with 1 before a benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace qorbench

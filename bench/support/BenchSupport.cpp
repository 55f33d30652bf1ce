#include "BenchSupport.h"

namespace qorbench {

namespace {

enum class Clock { kWall, kReported };

std::vector<benchmark::internal::Benchmark*> Register(const std::string& figure, const std::string& side,
                                                      const std::vector<std::size_t>& sizes, SizedBenchmark run,
                                                      benchmark::TimeUnit unit, Clock clock) {
  std::vector<benchmark::internal::Benchmark*> registered;
  for (const std::size_t n : sizes) {
    const std::string name = figure + "/" + side + "/" + std::to_string(n);
    benchmark::internal::Benchmark* one = benchmark::RegisterBenchmark(name.c_str(), run, n)->Unit(unit);
    // The figures are wall-clock times, also where children or server threads do the work, so
    // wall-clock time decides how many iterations make a run too.
    registered.push_back(clock == Clock::kWall ? one->UseRealTime() : one->UseManualTime());
  }
  return registered;
}

}  // namespace

std::vector<benchmark::internal::Benchmark*> RegisterSizes(const std::string& figure, const std::string& side,
                                                           const std::vector<std::size_t>& sizes,
                                                           SizedBenchmark run, benchmark::TimeUnit unit) {
  return Register(figure, side, sizes, run, unit, Clock::kWall);
}

void RegisterReportedTimes(const std::string& figure, const std::string& side, const std::vector<std::size_t>& sizes,
                           SizedBenchmark run, benchmark::TimeUnit unit) {
  (void)Register(figure, side, sizes, run, unit, Clock::kReported);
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

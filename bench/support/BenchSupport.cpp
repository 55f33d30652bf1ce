#include "BenchSupport.h"

namespace qorbench {

void RegisterSizes(const std::string& figure, const std::string& side, const std::vector<std::size_t>& sizes,
                   SizedBenchmark run, benchmark::TimeUnit unit) {
  for (const std::size_t n : sizes) {
    const std::string name = figure + "/" + side + "/" + std::to_string(n);
    benchmark::RegisterBenchmark(name.c_str(), run, n)->Unit(unit);
  }
}

int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace qorbench

// What the benchmark programs share: names by size, data made once per size, a main.
//
// Every benchmark is named "<figure>/<side>/<size>", such as "Load/Module/10000", so that
// the report can pair each side with its baseline at the same size.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qorbench {

using SizedBenchmark = void (*)(benchmark::State&, std::size_t);

// Registers `run` as "<figure>/<side>/<n>" for each size n; `run` gets n. Answers the
// benchmarks, to be set further.
std::vector<benchmark::internal::Benchmark*> RegisterSizes(
    const std::string& figure, const std::string& side, const std::vector<std::size_t>& sizes,
    SizedBenchmark run, benchmark::TimeUnit unit = benchmark::kMillisecond);
// RegisterSizes for a side whose runs another process times (a wall-clock time handed over
// with state.SetIterationTime): the figures are those times.
void RegisterReportedTimes(const std::string& figure, const std::string& side, const std::vector<std::size_t>& sizes,
                           SizedBenchmark run, benchmark::TimeUnit unit = benchmark::kMillisecond);
// RegisterSizes with one iteration each, for figures that one run gives (counts).
void RegisterOnce(const std::string& figure, const std::string& side, const std::vector<std::size_t>& sizes,
                  SizedBenchmark run, benchmark::TimeUnit unit = benchmark::kMillisecond);
// Registers `run` as "<figure>/<side>FirstCall/<n>", one iteration each: the report runs each
// such benchmark alone in a fresh process, so that it times the first call of the process.
void RegisterFirstCalls(const std::string& figure, const std::string& side,
                        const std::vector<std::size_t>& sizes, SizedBenchmark run,
                        benchmark::TimeUnit unit = benchmark::kMillisecond);

// The main of every benchmark program.
int RunBenchmarks(int argc, char** argv);

// Data made by `make(n)` on first use and kept for the process, so that repetitions and
// interleaved runs share it and only the measured work is repeated.
template <class T, class Make>
const T& PerSize(std::size_t n, Make make) {
  static std::map<std::size_t, std::unique_ptr<const T>> cache;
  std::unique_ptr<const T>& slot = cache[n];
  if (!slot) slot = std::make_unique<const T>(make(n));
  return *slot;
}

}  // namespace qorbench

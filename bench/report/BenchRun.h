// Runs one benchmark program and keeps what each of its benchmarks measured.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qorreport {

struct Measurement {
  // Wall-clock time of one iteration, in nanoseconds.
  double realTimeNs = 0;
  // The benchmark's own counters.
  std::map<std::string, double> counters;
};

// By benchmark name, such as "Load/Module/1000": one measurement per run of the program that
// ran it (the median of the repetitions of that run where there were several).
using Samples = std::map<std::string, std::vector<Measurement>>;
// By benchmark name: the median of its samples, counter by counter.
using Results = std::map<std::string, Measurement>;

// The first `parts` parts of a benchmark name, "<figure>/<side>/<size>" for 3; the whole
// name when it has no more.
std::string LeadingParts(std::string_view name, int parts);

// Runs `program` with `arguments` (it must write JSON to its standard output) and adds one
// sample per benchmark it ran. A benchmark that reported an error is left out and named in
// `errors`. False when the program could not run or its output is not a benchmark report.
bool RunBenchmarkProgram(const std::string& program, const std::vector<std::string>& arguments,
                         Samples& samples, std::vector<std::string>& errors);

// The names of the benchmarks that `program` would run with `arguments`, in its order.
bool ListBenchmarks(const std::string& program, const std::vector<std::string>& arguments,
                    std::vector<std::string>& names);

Results Medians(const Samples& samples);

}  // namespace qorreport

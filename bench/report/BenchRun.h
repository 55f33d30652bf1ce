// Runs one benchmark program and keeps the median of each of its benchmarks.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qorreport {

struct Measurement {
  // Median wall-clock time of one iteration, in nanoseconds.
  double realTimeNs = 0;
  // The benchmark's own counters (medians too).
  std::map<std::string, double> counters;
};

// By benchmark name, such as "Load/Module/1000".
using Results = std::map<std::string, Measurement>;

// Runs `program` with `arguments` (it must write JSON to its standard output) and adds its
// results. A benchmark that reported an error is left out and named in `errors`. False
// when the program could not run or its output is not a benchmark report.
bool RunBenchmarkProgram(const std::string& program, const std::vector<std::string>& arguments,
                         Results& results, std::vector<std::string>& errors);

}  // namespace qorreport

/*
 * Starts a benchmark program through the shell, reads its JSON report from a pipe, and boils the
 * runs down to figures. RunBenchmarkProgram hands each entry of the report to Add, which keeps at
 * most one measurement per benchmark name and call, so calling it several times with the same
 * Samples collects one sample per program run. Medians then reduces those samples to one result
 * per name. ListBenchmarks uses the same command and pipe helpers but reads plain lines.
 */
#include "BenchRun.h"

#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <set>

namespace qorreport {

namespace {

// Single quotes keep every byte of an argument as it is, but a single quote itself.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // A quote inside the text closes the quoted part, adds an escaped quote and opens a new part:
  // it's becomes 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Command(const std::string& program, const std::vector<std::string>& arguments) {
  std::string command = Quoted(program);
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  return command;
}

bool ReadOutput(const std::string& command, std::string& output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[65536];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, read);
  // pclose waits for the program and gives its exit status, so a program that ends with an error
  // counts as failed even if it wrote output.
  return pclose(pipe) == 0;
}

double NanosecondsPer(std::string_view unit) {
  if (unit == "us") return 1e3;
  if (unit == "ms") return 1e6;
  if (unit == "s") return 1e9;
  return 1;
}

enum class Kind { Other, Single, Median };

// The median of repeated runs counts; a single run counts for a benchmark run once.
Kind KindOf(simdjson::dom::object run) {
  // Other covers entries without a run_type and aggregates such as the mean, which Add drops.
  std::string_view type;
  if (run["run_type"].get_string().get(type) != simdjson::SUCCESS) return Kind::Other;
  if (type == "iteration") return Kind::Single;
  std::string_view aggregate;
  const bool median =
      run["aggregate_name"].get_string().get(aggregate) == simdjson::SUCCESS && aggregate == "median";
  return median ? Kind::Median : Kind::Other;
}

void Add(simdjson::dom::object run, Samples& samples, std::set<std::string>& seen,
         std::vector<std::string>& errors) {
  std::string_view name;
  if (run["run_name"].get_string().get(name) != simdjson::SUCCESS) return;
  bool failed = false;
  if (run["error_occurred"].get_bool().get(failed) == simdjson::SUCCESS && failed) {
    std::string_view message;
    if (run["error_message"].get_string().get(message) != simdjson::SUCCESS) message = "failed";
    errors.push_back(std::string(name) + ": " + std::string(message));
    return;
  }
  const Kind kind = KindOf(run);
  // The library adds how a benchmark is run behind its name, such as "/iterations:1" or
  // "/real_time", which the figures do not know it by.
  const std::string key = LeadingParts(name, 3);
  // With three repetitions the first single run is stored, the next two are skipped here, and the
  // median that follows takes the place of the first.
  if (kind == Kind::Other || (kind == Kind::Single && seen.count(key) != 0)) return;
  Measurement measurement;
  std::string_view unit;
  if (run["time_unit"].get_string().get(unit) != simdjson::SUCCESS) unit = "ns";
  for (const auto field : run) {
    double value = 0;
    // Every numeric field lands in the counters, integers included, so real_time is there too,
    // still in the report's own unit.
    if (field.value.get_double().get(value) == simdjson::SUCCESS)
      measurement.counters[std::string(field.key)] = value;
  }
  // A real_time of 2.5 with the unit "us" becomes 2500 ns.
  measurement.realTimeNs = measurement.counters["real_time"] * NanosecondsPer(unit);
  std::vector<Measurement>& of = samples[key];
  // A median replaces a single run of the same program run that came before it.
  if (seen.count(key) != 0) of.pop_back();
  seen.insert(key);
  of.push_back(measurement);
}

// Takes a copy because it sorts, and needs at least one value. An even count averages the middle
// two: 10, 40, 20, 30 gives 25.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

std::string LeadingParts(std::string_view name, int parts) {
  // From the second part on, the search starts one past the slash just found.
  // "Load/Module/1000/iterations:1" with 3 parts stops at 4, 11 and then 16, leaving
  // "Load/Module/1000"; without the last part the third search finds nothing and substr returns
  // the whole name.
  std::size_t end = 0;
  for (int part = 0; part < parts && end != std::string_view::npos; ++part)
    end = name.find('/', end + (part > 0));
  return std::string(name.substr(0, end));
}

bool RunBenchmarkProgram(const std::string& program, const std::vector<std::string>& arguments,
                         Samples& samples, std::vector<std::string>& errors) {
  std::string output;
  if (!ReadOutput(Command(program, arguments), output)) return false;
  simdjson::dom::parser parser;
  simdjson::dom::array runs;
  if (parser.parse(output)["benchmarks"].get_array().get(runs) != simdjson::SUCCESS) return false;
  // Made anew for each call: a name found in it means that the last sample under that name came
  // from this program run, which is what lets Add replace it.
  std::set<std::string> seen;
  for (const simdjson::dom::element run : runs) {
    simdjson::dom::object fields;
    if (run.get_object().get(fields) == simdjson::SUCCESS) Add(fields, samples, seen, errors);
  }
  return true;
}

bool ListBenchmarks(const std::string& program, const std::vector<std::string>& arguments,
                    std::vector<std::string>& names) {
  std::vector<std::string> listing = arguments;
  listing.push_back("--benchmark_list_tests=true");
  std::string output;
  if (!ReadOutput(Command(program, listing), output)) return false;
  for (std::size_t start = 0; start < output.size();) {
    // A last line without a newline ends at the end of the output; empty lines are skipped.
    const std::size_t end = std::min(output.find('\n', start), output.size());
    if (end > start) names.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

Results Medians(const Samples& samples) {
  Results results;
  for (const auto& [name, runs] : samples) {
    std::map<std::string, std::vector<double>> counters;
    for (const Measurement& run : runs) {
      // Each counter has its own list, so one that only some runs report gets the median of those
      // runs, and the figures of one result may stem from different runs.
      for (const auto& [counter, value] : run.counters) counters[counter].push_back(value);
    }
    Measurement& median = results[name];
    for (const auto& [counter, values] : counters) median.counters[counter] = Median(values);
    std::vector<double> times;
    for (const Measurement& run : runs) times.push_back(run.realTimeNs);
    median.realTimeNs = Median(times);
  }
  return results;
}

}  // namespace qorreport

#include "BenchRun.h"

#include <simdjson.h>

#include <cstdio>

namespace qorreport {

namespace {

// Single quotes keep every byte of an argument as it is, but a single quote itself.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool ReadOutput(const std::string& command, std::string& output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[65536];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, read);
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
  std::string_view type;
  if (run["run_type"].get_string().get(type) != simdjson::SUCCESS) return Kind::Other;
  if (type == "iteration") return Kind::Single;
  std::string_view aggregate;
  const bool median =
      run["aggregate_name"].get_string().get(aggregate) == simdjson::SUCCESS && aggregate == "median";
  return median ? Kind::Median : Kind::Other;
}

void Add(simdjson::dom::object run, Results& results, std::vector<std::string>& errors) {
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
  if (kind == Kind::Other || (kind == Kind::Single && results.count(std::string(name)) != 0)) return;
  Measurement measurement;
  std::string_view unit;
  if (run["time_unit"].get_string().get(unit) != simdjson::SUCCESS) unit = "ns";
  for (const auto field : run) {
    double value = 0;
    if (field.value.get_double().get(value) == simdjson::SUCCESS)
      measurement.counters[std::string(field.key)] = value;
  }
  measurement.realTimeNs = measurement.counters["real_time"] * NanosecondsPer(unit);
  // A median replaces a single run that came before it.
  results[std::string(name)] = measurement;
}

}  // namespace

bool RunBenchmarkProgram(const std::string& program, const std::vector<std::string>& arguments,
                         Results& results, std::vector<std::string>& errors) {
  std::string command = Quoted(program);
  for (const std::string& argument : arguments) command += " " + Quoted(argument);
  std::string output;
  if (!ReadOutput(command, output)) return false;
  simdjson::dom::parser parser;
  simdjson::dom::array runs;
  if (parser.parse(output)["benchmarks"].get_array().get(runs) != simdjson::SUCCESS) return false;
  for (const simdjson::dom::element run : runs) {
    simdjson::dom::object fields;
    if (run.get_object().get(fields) == simdjson::SUCCESS) Add(fields, results, errors);
  }
  return true;
}

}  // namespace qorreport

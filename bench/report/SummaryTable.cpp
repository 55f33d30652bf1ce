#include "SummaryTable.h"

#include <cstdio>

namespace qorreport {

namespace {

const std::vector<std::size_t> kLoadSizes = {1000, 10000, 100000};
const std::vector<std::size_t> kQuerySizes = {1000, 10000, 100000, 1000000};
const char* const kQueries[] = {"GetAllVersions", "IsFirstVersion", "GetFirstVersions"};
constexpr std::size_t kMemorySize = 1000000;

std::string Printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Grouped(std::size_t n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

std::string Duration(double ns) {
  if (ns < 1e3) return Printed("%.0f ns", ns);
  if (ns < 1e6) return Printed("%.2f us", ns / 1e3);
  if (ns < 1e9) return Printed("%.2f ms", ns / 1e6);
  return Printed("%.2f s", ns / 1e9);
}

std::string Name(const std::string& figure, const std::string& side, std::size_t n) {
  return figure + "/" + side + "/" + std::to_string(n);
}

std::optional<double> Time(const Results& results, const std::string& name) {
  const auto found = results.find(name);
  if (found == results.end() || found->second.realTimeNs <= 0) return std::nullopt;
  return found->second.realTimeNs;
}

std::optional<double> Counter(const Results& results, const std::string& name, const std::string& counter) {
  const auto found = results.find(name);
  if (found == results.end()) return std::nullopt;
  const auto value = found->second.counters.find(counter);
  if (value == found->second.counters.end()) return std::nullopt;
  return value->second;
}

struct Rule {
  Goal goal;
  double target;
};

class Builder {
 public:
  explicit Builder(const Results& results) : m_results(results) {}

  // The time of `numerator` over the time of `denominator`, both at size n.
  // With `top` and `bottom` set, those benchmarks are compared instead.
  void TimeRatio(const std::string& figure, const std::string& name, std::size_t n,
                 const std::string& numerator, const std::string& denominator, Rule rule,
                 const std::string& topName = {}, const std::string& bottomName = {}) {
    const std::optional<double> top = Time(m_results, topName.empty() ? Name(name, numerator, n) : topName);
    const std::optional<double> bottom =
        Time(m_results, bottomName.empty() ? Name(name, denominator, n) : bottomName);
    SummaryRow row = Row(figure, Grouped(n), rule, "x");
    if (top && bottom) {
      row.value = *top / *bottom;
      row.basis = Duration(*top) + " / " + Duration(*bottom);
    }
    m_rows.push_back(row);
  }

  // How the time per item grows from `small` to `large` items.
  void PerItemGrowth(const std::string& figure, const std::string& name, const std::string& side,
                     std::size_t small, std::size_t large, Rule rule) {
    const std::optional<double> a = Time(m_results, Name(name, side, small));
    const std::optional<double> b = Time(m_results, Name(name, side, large));
    SummaryRow row = Row(figure, Grouped(small) + " to " + Grouped(large), rule, "x");
    if (a && b) {
      const double perSmall = *a / static_cast<double>(small);
      const double perLarge = *b / static_cast<double>(large);
      row.value = perLarge / perSmall;
      row.basis = Printed("%.1f ns/id / ", perLarge) + Printed("%.1f ns/id", perSmall);
    }
    m_rows.push_back(row);
  }

  // How much more steeply the module's time grows from `small` to `large` rows than the peer's.
  void GrowthAgainstPeer(const std::string& figure, const std::string& name, std::size_t small,
                         std::size_t large, Rule rule) {
    const std::optional<double> m1 = Time(m_results, Name(name, "Module", small));
    const std::optional<double> m2 = Time(m_results, Name(name, "Module", large));
    const std::optional<double> p1 = Time(m_results, Name(name, "Peer", small));
    const std::optional<double> p2 = Time(m_results, Name(name, "Peer", large));
    SummaryRow row = Row(figure, Grouped(small) + " to " + Grouped(large), rule, "x");
    if (m1 && m2 && p1 && p2) {
      row.value = (*m2 / *m1) / (*p2 / *p1);
      row.basis = Printed("module grows %.2fx, ", *m2 / *m1) + Printed("peer %.2fx", *p2 / *p1);
    }
    m_rows.push_back(row);
  }

  void CounterValue(const std::string& figure, const std::string& name, const std::string& counter,
                    std::size_t n, const std::string& unit, Rule rule, const std::string& basisCounter = {}) {
    SummaryRow row = Row(figure, Grouped(n), rule, unit);
    row.value = Counter(m_results, name, counter);
    if (!basisCounter.empty()) {
      if (const std::optional<double> basis = Counter(m_results, name, basisCounter)) {
        row.basis = Printed("%.0f ", *basis) + basisCounter;
      }
    }
    m_rows.push_back(row);
  }

  std::vector<SummaryRow> Take() { return std::move(m_rows); }

 private:
  static SummaryRow Row(const std::string& figure, const std::string& size, Rule rule,
                        const std::string& unit) {
    SummaryRow row;
    row.figure = figure;
    row.size = size;
    row.goal = rule.goal;
    row.target = rule.target;
    row.unit = unit;
    return row;
  }

  const Results& m_results;
  std::vector<SummaryRow> m_rows;
};

void LoadRows(Builder& table) {
  for (const std::size_t n : kLoadSizes) {
    table.TimeRatio("Load: module / simdjson parse", "Load", n, "Module", "SimdjsonParse",
                    {Goal::AtMost, 2.0});
  }
  for (const std::size_t n : kLoadSizes) {
    table.TimeRatio("Load: peer / module", "Load", n, "Peer", "Module", {Goal::AtLeast, 10.0});
  }
  // What a parse costs that keeps no buffers between calls, as the module past 16 MiB.
  for (const std::size_t n : kLoadSizes) {
    table.TimeRatio("Load (proof): simdjson fresh parser / reused parser", "Load", n, "SimdjsonFreshParser",
                    "SimdjsonParse", {Goal::Reference, 0});
  }
  for (const std::size_t n : kLoadSizes) {
    table.TimeRatio("Load (proof): module / simdjson fresh parser", "Load", n, "Module",
                    "SimdjsonFreshParser", {Goal::Reference, 0});
  }
  // What the offline road adds to the module's own work: reading the simulator file.
  for (const std::size_t n : kLoadSizes) {
    table.TimeRatio("Load (proof): module by replay / module in process", "Load", n, "ModuleReplay", "Module",
                    {Goal::Reference, 0});
  }
}

void RequestBodyRows(Builder& table) {
  for (const std::size_t n : kLoadSizes) {
    table.TimeRatio("Request body: module / concatenation", "RequestBody", n, "Module", "Concatenation",
                    {Goal::AtMost, 1.5});
  }
  table.PerItemGrowth("Request body: module ns per id", "RequestBody", "Module", 1000, 100000,
                      {Goal::AtMost, 1.5});
  // The presence test that every id needs, alone, against the same limit.
  for (const std::size_t n : kLoadSizes) {
    table.TimeRatio("Request body (proof): presence tests alone / concatenation", "RequestBody", n,
                    "PresenceTests", "Concatenation", {Goal::Reference, 0});
  }
  // The least a presence test can cost: one probe of a bare hash set per id.
  for (const std::size_t n : kLoadSizes) {
    table.TimeRatio("Request body (proof): one hash probe per id / concatenation", "RequestBody", n,
                    "HashProbe", "Concatenation", {Goal::Reference, 0});
  }
  for (const std::size_t n : kLoadSizes) {
    table.TimeRatio("Request body (proof): module by replay / module in process", "RequestBody", n,
                    "ModuleReplay", "Module", {Goal::Reference, 0});
  }
}

void QueryRows(Builder& table) {
  for (const char* query : kQueries) {
    for (const std::size_t n : kQuerySizes) {
      table.TimeRatio(std::string(query) + ": module / peer", query, n, "Module", "Peer",
                      {Goal::AtMost, 1.0});
    }
    table.GrowthAgainstPeer(std::string(query) + ": growth, module / peer", query, 1000, 1000000,
                            {Goal::AtMost, 1.0});
  }
  // The object's physical id, which the object queries must find before any lookup, alone.
  for (const char* query : {"IsFirstVersion", "GetFirstVersions"}) {
    for (const std::size_t n : kQuerySizes) {
      table.TimeRatio(std::string(query) + " (proof): object conversion alone / peer", "", n, "", "",
                      {Goal::Reference, 0}, Name("ObjectConversion", "Floor", n), Name(query, "Peer", n));
    }
  }
}

void MemoryRows(Builder& table) {
  const std::string module = Name("Memory", "Module", kMemorySize);
  const std::string peer = Name("Memory", "Peer", kMemorySize);
  table.CounterValue("Memory: module, resident bytes per row", module, "rss_bytes_per_row", kMemorySize, " B",
                     {Goal::AtMost, 200});
  table.CounterValue("Memory: table MemoryUsage() per row", Name("Memory", "Table", kMemorySize),
                     "table_bytes_per_row", kMemorySize, " B", {Goal::AtMost, 200});
  table.CounterValue("Memory: peer, resident bytes per row", peer, "rss_bytes_per_row", kMemorySize, " B",
                     {Goal::Reference, 0});
  // Not growing per row: fewer than one heap block for every thousand rows.
  table.CounterValue("Memory: module, heap blocks per row", module, "heap_blocks_per_row", kMemorySize, "",
                     {Goal::AtMost, 0.001}, "heap_blocks");
  table.CounterValue("Memory: peer, heap blocks per row", peer, "heap_blocks_per_row", kMemorySize, "",
                     {Goal::Reference, 0}, "heap_blocks");
}

void EndToEndRows(Builder& table) {
  table.TimeRatio("End to end: module / bare libcurl + simdjson", "EndToEnd", 1000, "Module", "BareCurl",
                  {Goal::Reference, 0});
  table.TimeRatio("End to end: module / bare libcurl + simdjson", "EndToEnd", 10000, "Module", "BareCurl",
                  {Goal::AtMost, 1.2});
}

void LinkRows(Builder& table) {
  constexpr std::size_t kLinkSize = 100000;
  table.TimeRatio("Populate over 100 Mbit/s, 20 ms: uncompressed / compressed", "Link", kLinkSize, "Uncompressed",
                  "Compressed", {Goal::AtLeast, 5.0});
  table.TimeRatio("Same link, compressed: module / bare libcurl (same encoding) + simdjson", "Link", kLinkSize,
                  "Compressed", "BareCurl", {Goal::AtMost, 1.2});
}

std::string Value(const SummaryRow& row) {
  if (!row.value) return "not run";
  if (row.unit == "x") return Printed("%.2fx", *row.value);
  if (row.unit.empty()) return Printed("%.5f", *row.value);
  return Printed("%.0f", *row.value) + row.unit;
}

std::string Target(const SummaryRow& row) {
  if (row.goal == Goal::Reference) return "";
  const std::string number = row.unit == "x"    ? Printed("%.1fx", row.target)
                             : row.unit.empty() ? Printed("%g", row.target)
                                                : Printed("%.0f", row.target) + row.unit;
  return (row.goal == Goal::AtMost ? "<= " : ">= ") + number;
}

std::string Verdict(const SummaryRow& row) {
  if (row.goal == Goal::Reference || !row.value) return "";
  return row.Met() ? "met" : "MISSED";
}

}  // namespace

bool SummaryRow::Met() const {
  if (!value || goal == Goal::Reference) return true;
  return goal == Goal::AtMost ? *value <= target : *value >= target;
}

std::vector<SummaryRow> Summarise(const Results& results) {
  Builder table(results);
  LoadRows(table);
  RequestBodyRows(table);
  QueryRows(table);
  MemoryRows(table);
  EndToEndRows(table);
  LinkRows(table);
  return table.Take();
}

std::string Render(const std::vector<SummaryRow>& rows) {
  std::string text = "| figure | size | measured | target | verdict | from |\n|---|---:|---:|---:|---|---|\n";
  int judged = 0;
  int met = 0;
  for (const SummaryRow& row : rows) {
    text += "| " + row.figure + " | " + row.size + " | " + Value(row) + " | " + Target(row) + " | " +
            Verdict(row) + " | " + row.basis + " |\n";
    if (row.goal == Goal::Reference || !row.value) continue;
    ++judged;
    met += row.Met() ? 1 : 0;
  }
  return text + "\nTargets met: " + std::to_string(met) + " of " + std::to_string(judged) + " measured.\n";
}

}  // namespace qorreport

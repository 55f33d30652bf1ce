/*
 * Turns benchmark medians into the rows of the report and renders them as a Markdown table. The
 * functions ending in Rows name benchmarks by "figure/side/size" keys and ask a Builder for
 * ratios, growths and counters, which it looks up in the results and appends as rows in the order
 * of the calls. A benchmark without a result still gets its row, shown as "not run", so a key that
 * differs from the registered name does not fail loudly. Render then derives value, target and
 * verdict from each row, and SummaryRow::Met alone compares a value with its target.
 */
#include "SummaryTable.h"

#include <cmath>
#include <cstdio>

namespace qorreport {

namespace {

const std::vector<std::size_t> kLoadSizes = {1000, 10000, 100000};
// These are the sizes that bench_request_body.cpp registers. A size added there alone is measured
// but not shown, and one added here alone shows as "not run".
const std::vector<std::size_t> kBodySizes = {1000, 10000, 100000, 1000000};
const std::vector<std::size_t> kQuerySizes = {1000, 10000, 100000, 1000000};
// Each string is both the start of a row's title and the figure part of the benchmark's key, so
// rewording one for the report would break its lookups.
const char* const kQueries[] = {"GetAllVersions", "IsFirstVersion", "GetFirstVersions"};
constexpr std::size_t kMemorySize = 1000000;
const std::vector<std::size_t> kEndToEndSizes = {1000, 10000, 100000};
const std::vector<std::size_t> kCliSizes = {1000, 100000};
const std::vector<std::size_t> kDelayedLinkSizes = {1000, 10000, 100000};
const std::vector<std::size_t> kPythonSizes = {1000, 10000, 100000};

// `format` must take exactly one double. Text past 63 characters is cut off.
std::string Printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Commas go in from the right, so the positions still to come stay valid: 1000000 has 7 digits,
// gets a comma at 4, then at 1, and becomes "1,000,000". The position is a signed int because it
// drops to zero or below for short numbers, which ends the loop.
std::string Grouped(std::size_t n) {
  std::string digits = std::to_string(n);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

// Decimal megabytes, not MiB: 16 MiB, or 16777216 bytes, prints as "17 MB".
std::string Megabytes(double bytes) { return Printed("%.0f MB", bytes / 1e6); }

// The unit follows from the size of the value: 1500 ns prints as "1.50 us" and 2,500,000 ns as
// "2.50 ms".
std::string Duration(double ns) {
  if (ns < 1e3) return Printed("%.0f ns", ns);
  if (ns < 1e6) return Printed("%.2f us", ns / 1e3);
  if (ns < 1e9) return Printed("%.2f ms", ns / 1e6);
  return Printed("%.2f s", ns / 1e9);
}

// The size is written without commas, as in "Load/Module/1000", because this is a lookup key;
// Grouped is for display.
std::string Name(const std::string& figure, const std::string& side, std::size_t n) {
  return figure + "/" + side + "/" + std::to_string(n);
}

// A time of zero or less counts as not measured, so callers may divide by whatever they get back.
std::optional<double> Time(const Results& results, const std::string& name) {
  const auto found = results.find(name);
  if (found == results.end() || found->second.realTimeNs <= 0) return std::nullopt;
  return found->second.realTimeNs;
}

// Unlike Time, this passes a zero on as a value: a "completed" of 0 is a failure and must differ
// from a counter that was not reported. Whoever divides by the result has to test it for zero.
std::optional<double> Counter(const Results& results, const std::string& name, const std::string& counter) {
  const auto found = results.find(name);
  if (found == results.end()) return std::nullopt;
  const auto value = found->second.counters.find(counter);
  if (value == found->second.counters.end()) return std::nullopt;
  return value->second;
}

// What a figure is held to: the direction of the goal, its bound, and the size from which it
// applies. The default of 0 judges each size.
struct Rule {
  Goal goal;
  double target;
  // Below this size the figure is shown without a target.
  std::size_t judgedFrom = 0;

  // With judgedFrom at 10000, size 1000 gets a bare reference and 10000 the rule itself. Only
  // TimeRatios calls this; the other Builder methods take a rule as it stands and ignore
  // judgedFrom.
  Rule At(std::size_t n) const { return n >= judgedFrom ? *this : Rule{Goal::Reference, 0}; }
};

// For figures shown as evidence: they get no target and no verdict, and stay out of the count that
// Render prints.
constexpr Rule kReference{Goal::Reference, 0};

// Collects rows from one set of results. It holds a reference to them, so they must outlive it. A
// row is pushed even when its inputs are absent; only its value then stays empty.
class Builder {
 public:
  explicit Builder(const Results& results) : m_results(results) {}

  // The time of `numerator` over the time of `denominator`, both at size n.
  // With `top` and `bottom` set, those benchmarks are compared instead.
  void TimeRatio(const std::string& figure, const std::string& name, std::size_t n,
                 const std::string& numerator, const std::string& denominator, Rule rule,
                 const std::string& topName = {}, const std::string& bottomName = {}) {
    // Kept in a variable because the "completed" counter of the same benchmark is read further
    // down. A caller that gives full names for both benchmarks can leave `name`, `numerator` and
    // `denominator` empty, as they are then not used.
    const std::string topKey = topName.empty() ? Name(name, numerator, n) : topName;
    const std::optional<double> top = Time(m_results, topKey);
    const std::optional<double> bottom =
        Time(m_results, bottomName.empty() ? Name(name, denominator, n) : bottomName);
    // Made before the times are tested, so that a missing benchmark still has its place in the
    // table.
    SummaryRow row = Row(figure, Grouped(n), rule, "x");
    if (top && bottom) {
      // 3 ms over 1.5 ms gives 2.0, with "3.00 ms / 1.50 ms" as its basis.
      row.value = *top / *bottom;
      row.basis = Duration(*top) + " / " + Duration(*bottom);
    }
    // An empty optional does not equal 0.0, so benchmarks without this counter pass by. Where it
    // is 0 the ratio is thrown away, because the short time of work that broke off could otherwise
    // meet an AtMost target. Only the numerator's benchmark is tested.
    if (Counter(m_results, topKey, "completed") == 0.0) {
      row.value.reset();
      row.failed = true;
      row.basis = "the first side did not complete";
    }
    m_rows.push_back(row);
  }

  // Whether the work of `name` completed (its "completed" counter), with its time.
  void Completion(const std::string& figure, const std::string& name, std::size_t n) {
    // The unit "completed" makes Value and Target print yes or no in place of a number.
    SummaryRow row = Row(figure, Grouped(n), {Goal::AtLeast, 1}, "completed");
    // A 0 stays a value here, shown as "no" and judged as missed against the target of 1. Without
    // the counter the row reads "not run".
    row.value = Counter(m_results, name, "completed");
    if (const std::optional<double> time = Time(m_results, name)) row.basis = Duration(*time);
    m_rows.push_back(row);
  }

  // TimeRatio at each of `sizes`.
  void TimeRatios(const std::string& figure, const std::string& name, const std::vector<std::size_t>& sizes,
                  const std::string& numerator, const std::string& denominator, Rule rule) {
    // The rule is narrowed for each size, so one call can give reference rows for the small sizes
    // and judged rows for the large ones.
    for (const std::size_t n : sizes) TimeRatio(figure, name, n, numerator, denominator, rule.At(n));
  }

  // How the time per item grows from `small` to `large` items.
  void PerItemGrowth(const std::string& figure, const std::string& name, const std::string& side,
                     std::size_t small, std::size_t large, Rule rule) {
    // Time that is linear in the number of items gives 1.0. For example, 1,000 ids in 100,000 ns
    // are 100 ns each and 100,000 ids in 15,000,000 ns are 150 ns each, so the growth is 1.5.
    const std::optional<double> a = Time(m_results, Name(name, side, small));
    const std::optional<double> b = Time(m_results, Name(name, side, large));
    SummaryRow row = Row(figure, Grouped(small) + " to " + Grouped(large), rule, "x");
    if (a && b) {
      const double perSmall = *a / static_cast<double>(small);
      const double perLarge = *b / static_cast<double>(large);
      row.value = perLarge / perSmall;
      // The large size comes first, in the same order as the division.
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
    // All four times are needed, and Time lets only positive ones through, so none of the
    // divisions meets a zero.
    if (m1 && m2 && p1 && p2) {
      // If the module goes from 100 to 400 ns and the peer from 200 to 1000 ns, this is 4 / 5 =
      // 0.8. It compares growth alone: a module slower than the peer at both sizes can still come
      // out below 1.
      row.value = (*m2 / *m1) / (*p2 / *p1);
      row.basis = Printed("module grows %.2fx, ", *m2 / *m1) + Printed("peer %.2fx", *p2 / *p1);
    }
    m_rows.push_back(row);
  }

  // A counter of one benchmark over a counter of another (or of the same), both at size n.
  void CounterRatio(const std::string& figure, std::size_t n, const std::string& topName,
                    const std::string& topCounter, const std::string& bottomName,
                    const std::string& bottomCounter, Rule rule) {
    const std::optional<double> top = Counter(m_results, topName, topCounter);
    const std::optional<double> bottom = Counter(m_results, bottomName, bottomCounter);
    SummaryRow row = Row(figure, Grouped(n), rule, "x");
    // Counter may return zero, so the divisor is tested here. The row then stays without a value.
    if (top && bottom && *bottom > 0) {
      row.value = *top / *bottom;
      // Both counters are printed as megabytes, so they have to be in bytes.
      row.basis = Megabytes(*top) + " / " + Megabytes(*bottom);
    }
    m_rows.push_back(row);
  }

  // Shows a counter just as the benchmark reported it; any division per row or per byte has been
  // done there. `basisCounter` names a second counter of the same benchmark for the last column,
  // such as "850 heap_blocks".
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

  // Moves the rows out, so it is the last call on a builder.
  std::vector<SummaryRow> Take() { return std::move(m_rows); }

 private:
  // Fills in all that is known before measuring and leaves the value empty. judgedFrom is not
  // carried over, so Rule::At has to be applied before this.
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

// Rows marked "(proof)" here and in the functions below are references: they help to explain a
// judged ratio and are not judged themselves.
void LoadRows(Builder& table) {
  // The first call of a process, each side alone in a fresh process.
  table.TimeRatios("Load, first call in a fresh process: module / simdjson parse in its own fresh process",
                   "Load", kLoadSizes, "ModuleFirstCall", "SimdjsonFirstCall", {Goal::AtMost, 1.6});
  table.TimeRatios("Load: module / simdjson parse, each in its own process", "Load", kLoadSizes, "Module",
                   "SimdjsonParse", {Goal::AtMost, 2.0});
  // The peer is on top here, so larger is better and the goal is AtLeast: 50 ms over 4 ms gives
  // 12.50x and meets it.
  table.TimeRatios("Load: peer / module, each in its own process", "Load", kLoadSizes, "Peer", "Module",
                   {Goal::AtLeast, 10.0});
  // What a parse costs that keeps no buffers between calls, as the module past 16 MiB.
  table.TimeRatios("Load (proof): simdjson fresh parser / reused parser", "Load", kLoadSizes,
                   "SimdjsonFreshParser", "SimdjsonParse", kReference);
  table.TimeRatios("Load (proof): module / simdjson fresh parser", "Load", kLoadSizes, "Module",
                   "SimdjsonFreshParser", kReference);
  // What any loader does on top of the parse: finding the four cells of each version.
  table.TimeRatios("Load (proof): simdjson parse and the least walk over the rows / simdjson parse", "Load",
                   kLoadSizes, "SimdjsonRows", "SimdjsonParse", kReference);
  table.TimeRatios("Load (proof): module / simdjson parse and the least walk over the rows", "Load",
                   kLoadSizes, "Module", "SimdjsonRows", kReference);
  // What the offline road adds to the module's own work: reading the simulator file.
  table.TimeRatios("Load (proof): module by replay / module in process", "Load", kLoadSizes, "ModuleReplay",
                   "Module", kReference);
  // Every benchmark's answers come from one writer; these are the bytes a version.
  table.CounterValue("Answer bytes per version, load", Name("Load", "Module", 100000),
                     "answer_bytes_per_version", 100000, " B", kReference);
  table.CounterValue("Answer bytes per version, end to end", Name("EndToEnd", "BareCurl", 100000),
                     "answer_bytes_per_version", 100000, " B", kReference);
}

void RequestBodyRows(Builder& table) {
  table.TimeRatios("Request body: module / the same presence and repeat tests and concatenation",
                   "RequestBody", kBodySizes, "Module", "ProbedConcatenation", {Goal::AtMost, 1.5});
  // The ids grow a hundredfold between these sizes, while the time for each may grow by half at
  // most.
  table.PerItemGrowth("Request body: module ns per id", "RequestBody", "Module", 1000, 100000,
                      {Goal::AtMost, 1.5});
  table.PerItemGrowth("Request body and presence tests, ns per id, 1,000,000 / 1,000 ids", "RequestBody",
                      "Module", 1000, 1000000, {Goal::AtMost, 2.5});
  // The limit grows too, as its sets and its body outgrow the caches.
  table.PerItemGrowth("Request body (proof): the limit's ns per id", "RequestBody", "ProbedConcatenation", 1000,
                      100000, kReference);
  table.PerItemGrowth("Request body (proof): the limit's ns per id", "RequestBody", "ProbedConcatenation", 1000,
                      1000000, kReference);
  // The presence test as the platform table answers it, alone, against the limit.
  table.TimeRatios("Request body (proof): presence tests alone, platform table / limit", "RequestBody",
                   kBodySizes, "PresenceTests", "ProbedConcatenation", kReference);
  // How much of the limit its probes are.
  table.TimeRatios("Request body (proof): one hash probe per id / limit", "RequestBody", kBodySizes,
                   "HashProbe", "ProbedConcatenation", kReference);
  table.TimeRatios("Request body (proof): module by replay / module in process", "RequestBody", kBodySizes,
                   "ModuleReplay", "Module", kReference);
}

void QueryRows(Builder& table) {
  for (const char* query : kQueries) {
    // At most 1.0 means that the module may not be slower than the peer at any of the four sizes.
    table.TimeRatios(std::string(query) + ": module / peer", query, kQuerySizes, "Module", "Peer",
                     {Goal::AtMost, 1.0});
    table.GrowthAgainstPeer(std::string(query) + ": growth, module / peer", query, 1000, 1000000,
                            {Goal::AtMost, 1.0});
  }
  // Judged at 1,000,000 rows only; the three smaller sizes are shown without a target.
  table.TimeRatios("GetAllVersions: module / a plain hash-table design", "GetAllVersions", kQuerySizes,
                   "Module", "Plain", {Goal::AtMost, 1.5, 1000000});
  // The object's physical id, which the object queries must find before any lookup, alone.
  for (const char* query : {"IsFirstVersion", "GetFirstVersions"}) {
    for (const std::size_t n : kQuerySizes) {
      // The two sides belong to different figures, so both full names are given and the key parts
      // left empty. A result near 1 means that the conversion alone takes as long as the peer's
      // whole query.
      table.TimeRatio(std::string(query) + " (proof): object conversion alone / peer", "", n, "", "",
                      kReference, Name("ObjectConversion", "Floor", n), Name(query, "Peer", n));
    }
  }
}

void MemoryRows(Builder& table) {
  const std::string module = Name("Memory", "Module", kMemorySize);
  const std::string peer = Name("Memory", "Peer", kMemorySize);
  // The counter is already per row: the limit of 200 B comes to 200 MB at 1,000,000 rows.
  table.CounterValue("Memory: module, resident bytes per row", module, "rss_bytes_per_row", kMemorySize, " B",
                     {Goal::AtMost, 200});
  // Same limit as above, but for the table's own account of its memory instead of the resident
  // size.
  table.CounterValue("Memory: table MemoryUsage() per row", Name("Memory", "Table", kMemorySize),
                     "table_bytes_per_row", kMemorySize, " B", {Goal::AtMost, 200});
  table.CounterValue("Memory: peer, resident bytes per row", peer, "rss_bytes_per_row", kMemorySize, " B",
                     kReference);
  // Not growing per row: fewer than one heap block for every thousand rows.
  table.CounterValue("Memory: module, heap blocks per row", module, "heap_blocks_per_row", kMemorySize, "",
                     {Goal::AtMost, 0.001}, "heap_blocks");
  table.CounterValue("Memory: peer, heap blocks per row", peer, "heap_blocks_per_row", kMemorySize, "",
                     kReference, "heap_blocks");
}

void PeakRows(Builder& table) {
  const std::string module = Name("PeakRss", "Module", kMemorySize);
  const std::string hvkweb = Name("PeakRss", "Hvkweb", kMemorySize);
  const std::string parse = Name("PeakRss", "SimdjsonParse", kMemorySize);
  // Both counters come from one benchmark, so the peak is set against the answer that it was
  // measured with.
  table.CounterRatio("Peak RSS populating a 500 MB answer: module alone / answer bytes", kMemorySize, module,
                     "peak_rss_bytes", module, "answer_bytes", {Goal::AtMost, 2.0});
  table.CounterRatio("Peak RSS, hvkweb versions replaying 1,000,000 versions / answer bytes", kMemorySize,
                     hvkweb, "peak_rss_bytes", hvkweb, "answer_bytes", {Goal::AtMost, 2.2});
  table.CounterRatio("Peak RSS, hvkweb versions / module alone, same answer", kMemorySize, hvkweb,
                     "peak_rss_bytes", module, "peak_rss_bytes", {Goal::AtMost, 1.05});
  // What DOT and record hold beside the module: the one copy of the answer that they read.
  for (const auto& [figure, kind] :
       {std::pair{"Peak RSS, hvkweb versions --format dot, live: beyond the table's / answer bytes", "HvkwebLiveDot"},
        std::pair{"Peak RSS, hvkweb record, live: beyond the table's / answer bytes", "HvkwebLiveRecord"}}) {
    // The benchmark delivers this ratio ready made as a counter; the unit "x" has it printed like
    // the computed ratios.
    table.CounterValue(figure, Name("PeakRss", kind, kMemorySize), "beyond_table_per_answer_byte", kMemorySize, "x",
                       {Goal::AtMost, 2.2});
  }
  // What the parse alone holds at its peak: the answer read and simdjson's document of it.
  table.CounterRatio("Peak RSS (proof): simdjson DOM parse alone / answer bytes", kMemorySize, parse,
                     "peak_rss_bytes", parse, "answer_bytes", kReference);
}

void EndToEndRows(Builder& table) {
  // Judged from 10,000 versions on; the row for 1,000 is a reference.
  table.TimeRatios("End to end: module / bare libcurl + simdjson, each in its own process", "EndToEnd",
                   kEndToEndSizes, "Module", "BareCurl", {Goal::AtMost, 1.2, 10000});
  // The same against a server that compresses as it sends, and what compressing costs the module.
  table.TimeRatios("End to end, compressed: module / bare libcurl (same codings) + simdjson, each in its own process",
                   "EndToEndCompressed", kEndToEndSizes, "Module", "BareCurl", kReference);
  // TimeRatios builds both keys from one figure name. These sides come from two figures, hence the
  // loop with full names.
  for (const std::size_t n : kEndToEndSizes) {
    table.TimeRatio("End to end (proof): module, compressing server / plain server", "", n, "", "", kReference,
                    Name("EndToEndCompressed", "Module", n), Name("EndToEnd", "Module", n));
  }
  // What the bare exchange costs when it keeps no memory between calls, as the module keeps none.
  table.TimeRatios("End to end (proof): bare exchange with fresh memory each run / bare exchange", "EndToEnd",
                   kEndToEndSizes, "BareCurlFresh", "BareCurl", kReference);
  table.TimeRatios("End to end (proof): module / bare exchange with fresh memory", "EndToEnd", kEndToEndSizes,
                   "Module", "BareCurlFresh", kReference);
  // The bare exchange kept for the whole process, as the module's thread keeps its parser: no
  // large block is ever freed.
  table.TimeRatios("End to end (proof): bare exchange kept for the process / bare exchange", "EndToEnd",
                   kEndToEndSizes, "BareCurlKept", "BareCurl", kReference);
  table.TimeRatios("End to end (proof): module / bare exchange kept for the process", "EndToEnd", kEndToEndSizes,
                   "Module", "BareCurlKept", kReference);
}

// This title and the next are shared by CliRows and RoundRows, so that both tables call the same
// comparison by the same name.
constexpr const char* kHvkwebOverItsCalls = "hvkweb versions for the ids from a file / populate and its queries in process";
constexpr const char* kCompressingMock =
    "hvkweb versions against the compressing mockplm / against mockplm --no-compress, each in its own process";

void CliRows(Builder& table) {
  // The queries hvkweb must ask cost more than the populate, so this leaves hvkweb nothing.
  table.TimeRatios("hvkweb (proof): hvkweb versions for the ids from a file / the module's populate of the same ids",
                   "Cli", kCliSizes, "Hvkweb", "ModuleReplay", kReference);
  // How much of it is the queries that hvkweb asks for each id, and how much the rest.
  table.TimeRatios("hvkweb (proof): populate and hvkweb's queries in process / populate alone", "Cli",
                   kCliSizes, "ModuleAndQueries", "ModuleReplay", kReference);
  // Of the two sizes, only 100,000 is judged.
  table.TimeRatios(kHvkwebOverItsCalls, "Cli", kCliSizes, "Hvkweb", "ModuleAndQueries", {Goal::AtMost, 1.2, 100000});
  table.TimeRatios(kCompressingMock, "Cli", kCliSizes, "HvkwebLive", "HvkwebLiveNoCompress", kReference);
  // The 1 is the last part of the key, as in "Cli/HvkwebStart/1", and also what the size column
  // shows.
  table.TimeRatio("hvkweb start (`hvkweb --version` to its end) / a bare program's start (`/bin/true`)", "Cli", 1,
                  "HvkwebStart", "BareStart", kReference);
}

void PythonRows(Builder& table) {
  table.TimeRatios("Python: client.versions by replay / the module's populate and hvkweb's queries of the same ids",
                   "PyReplay", kPythonSizes, "Client", "ModuleAndQueries", {Goal::AtMost, 1.15, 10000});
  // The script is on top, so at least 5.0 asks that the client take no more than a fifth of its
  // time.
  table.TimeRatios("Python: a urllib and json script / client.versions, the same exchange with the mock server",
                   "PyLive", kPythonSizes, "Urllib", "Client", {Goal::AtLeast, 5.0, 10000});
}

void LinkRows(Builder& table) {
  constexpr std::size_t kLinkSize = 100000;
  // The slower side is expected on top: compression has to make the transfer at least five times
  // shorter.
  table.TimeRatio("Populate over 100 Mbit/s, 20 ms: uncompressed / compressed", "Link", kLinkSize, "Uncompressed",
                  "Compressed", {Goal::AtLeast, 5.0});
  table.TimeRatio("Same link, compressed: module / bare libcurl (same encoding) + simdjson", "Link", kLinkSize,
                  "Compressed", "BareCurl", {Goal::AtMost, 1.2});
}

void DelayedLinkRows(Builder& table) {
  // `figure` is part of the benchmark's key, `speed` only wording for the title.
  const struct {
    const char* figure;
    const char* speed;
  } links[] = {{"DelayedLink100M", "100 Mbit/s"}, {"DelayedLink10M", "10 Mbit/s"}};
  for (const auto& link : links) {
    for (const char* coding : {"Plain", "Compressed"}) {
      const std::string words = std::string(coding) == "Plain" ? "uncompressed" : "compressed";
      // The coding completes the names of both sides, such as "HvkwebPlain" against "CurlPlain".
      // Two links, two codings and three sizes make 12 rows, of which the 8 from 10,000 versions
      // up are judged.
      table.TimeRatios("Delayed link, " + std::string(link.speed) + ", 20 ms each way, " + words +
                           ": hvkweb versions / curl --compressed, the same two requests",
                       link.figure, kDelayedLinkSizes, std::string("Hvkweb") + coding, std::string("Curl") + coding,
                       {Goal::AtMost, 1.0, 10000});
    }
  }
  // This benchmark is also the numerator of a ratio above. If it does not complete, that row reads
  // "failed" and this one "no", and both count as missed.
  table.Completion("Delayed link, 10 Mbit/s, 20 ms each way: 100,000 versions uncompressed with hvkweb's default settings",
                   Name("DelayedLink10M", "HvkwebPlain", 100000), 100000);
  table.Completion("Delayed link, 100 Mbit/s: 60,000 ids through nginx with its stock 1 MB body limit",
                   Name("DelayedLinkNginx", "Hvkweb", 60000), 60000);
}

// The targets of this round, each from this run's medians.
void RoundRows(Builder& table) {
  const std::string moduleLive = Name("PeakRss", "ModuleLive", kMemorySize);
  const std::string hvkwebLive = Name("PeakRss", "HvkwebLiveTable", kMemorySize);
  // For an answer of 512 MB, a factor of 1.5 allows a peak of 768 MB.
  table.CounterRatio("Peak RSS populating the 512 MB answer, every id asked: module alone / answer bytes",
                     kMemorySize, moduleLive, "peak_rss_bytes", moduleLive, "answer_bytes", {Goal::AtMost, 1.5});
  table.CounterRatio("Peak RSS populating the 512 MB answer, every id asked: hvkweb versions / answer bytes",
                     kMemorySize, hvkwebLive, "peak_rss_bytes", hvkwebLive, "answer_bytes", {Goal::AtMost, 1.6});
  // The targets here stand apart from those in the functions above, even for the same benchmarks:
  // LoadRows holds this ratio to 2.0. A change to one does not reach the other.
  table.TimeRatio("Load, warm: module / simdjson parse, each in its own process", "Load", 100000, "Module",
                  "SimdjsonParse", {Goal::AtMost, 3.0});
  table.TimeRatios("Load, first call in a fresh process: module / simdjson parse in its own fresh process",
                   "Load", kLoadSizes, "ModuleFirstCall", "SimdjsonFirstCall", {Goal::AtMost, 1.2});
  table.TimeRatio("End to end on loopback: module / bare libcurl + simdjson keeping its buffer and parser", "EndToEnd",
                  100000, "Module", "BareCurl", {Goal::AtMost, 1.4});
  table.TimeRatio(kCompressingMock, "Cli", 100000, "HvkwebLive", "HvkwebLiveNoCompress", {Goal::AtMost, 1.3});
  // These two are judged at the smallest size alone, with looser bounds than in QueryRows.
  table.TimeRatio("IsFirstVersion: module / peer", "IsFirstVersion", 1000, "Module", "Peer", {Goal::AtMost, 3.0});
  table.TimeRatio("GetFirstVersions: module / peer", "GetFirstVersions", 1000, "Module", "Peer", {Goal::AtMost, 1.5});
  table.TimeRatio(kHvkwebOverItsCalls, "Cli", 100000, "Hvkweb", "ModuleAndQueries", {Goal::AtMost, 1.2});
}

// The order of the tests matters: a failed row has no value and would read "not run" if that were
// tested first.
std::string Value(const SummaryRow& row) {
  if (row.failed) return "failed";
  if (row.unit == "completed" && row.value) return *row.value >= 1 ? "yes" : "no";
  if (!row.value) return "not run";
  if (row.unit == "x") return Printed("%.2fx", *row.value);
  // Figures without a unit are small fractions, such as 0.00085 heap blocks per row, which fewer
  // decimals would round away.
  if (row.unit.empty()) return Printed("%.5f", *row.value);
  // The unit brings its own space: 184 with " B" gives "184 B".
  return Printed("%.0f", *row.value) + row.unit;
}

std::string Target(const SummaryRow& row) {
  if (row.goal == Goal::Reference) return "";
  if (row.unit == "completed") return "yes";
  // One decimal unless the target has two, such as 1.05x.
  const bool tenths = std::abs(row.target * 10 - std::round(row.target * 10)) < 1e-9;
  // 1.2 times 10 is whole up to rounding noise, so it prints as "1.2x"; 1.05 gives 10.5, half away
  // from a whole number, and prints as "1.05x". %g keeps a target such as 0.001 readable.
  const std::string number = row.unit == "x"    ? Printed(tenths ? "%.1fx" : "%.2fx", row.target)
                             : row.unit.empty() ? Printed("%g", row.target)
                                                : Printed("%.0f", row.target) + row.unit;
  // References have returned above, so a goal other than AtMost is AtLeast here.
  return (row.goal == Goal::AtMost ? "<= " : ">= ") + number;
}

std::string Verdict(const SummaryRow& row) {
  // Blank for references and for rows not run, while a failed row is judged although it has no
  // value. Render uses the same condition for its count, so the two must change together.
  if (row.goal == Goal::Reference || (!row.value && !row.failed)) return "";
  return row.Met() ? "met" : "MISSED";
}

}  // namespace

// References and rows without a measurement count as met, so callers must sort those out first.
// Failure is tested before the empty value, or a failed row would pass. Bounds are inclusive and
// the value is not rounded: 1.204 against at most 1.2 prints as "1.20x" and is missed.
bool SummaryRow::Met() const {
  if (goal == Goal::Reference) return true;
  if (failed) return false;
  if (!value) return true;
  return goal == Goal::AtMost ? *value <= target : *value >= target;
}

// The order of these calls is the order of the sections in the table.
std::vector<SummaryRow> Summarise(const Results& results) {
  Builder table(results);
  LoadRows(table);
  RequestBodyRows(table);
  QueryRows(table);
  MemoryRows(table);
  PeakRows(table);
  EndToEndRows(table);
  CliRows(table);
  PythonRows(table);
  LinkRows(table);
  DelayedLinkRows(table);
  return table.Take();
}

// A separate builder, so these rows form a table of their own with its own count of targets met.
std::vector<SummaryRow> SummariseRound(const Results& results) {
  Builder table(results);
  RoundRows(table);
  return table.Take();
}

std::string Render(const std::vector<SummaryRow>& rows) {
  std::string text = "| figure | size | measured | target | verdict | from |\n|---|---:|---:|---:|---|---|\n";
  int judged = 0;
  int met = 0;
  for (const SummaryRow& row : rows) {
    // Texts go in unescaped, so a figure or basis must not contain a vertical bar, which would
    // split its cell.
    text += "| " + row.figure + " | " + row.size + " | " + Value(row) + " | " + Target(row) + " | " +
            Verdict(row) + " | " + row.basis + " |\n";
    // One row met, one failed and one not run give "1 of 2": the failed row is judged, the one not
    // run is left out.
    if (row.goal == Goal::Reference || (!row.value && !row.failed)) continue;
    ++judged;
    met += row.Met() ? 1 : 0;
  }
  return text + "\nTargets met: " + std::to_string(met) + " of " + std::to_string(judged) + " measured.\n";
}

}  // namespace qorreport

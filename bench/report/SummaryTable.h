// The summary of a benchmark run: each figure as a ratio (or a count) beside its target.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BenchRun.h"

namespace qorreport {

enum class Goal { AtMost, AtLeast, Reference };

struct SummaryRow {
  std::string figure;
  std::string size;
  // Empty when the run did not measure it (a smoke run measures the smallest sizes only).
  std::optional<double> value;
  std::string unit;
  Goal goal = Goal::Reference;
  double target = 0;
  // What the ratio was made of, such as "3.21 ms / 1.90 ms".
  std::string basis;
  // A side ran but did not complete its work (its "completed" counter is 0): a missed
  // target, whatever the time.
  bool failed = false;

  bool Met() const;
};

// Every figure of the benchmarks, from what `results` holds.
std::vector<SummaryRow> Summarise(const Results& results);
// The figures of this round's targets, from what `results` holds.
std::vector<SummaryRow> SummariseRound(const Results& results);
// A Markdown table, then one line that counts the targets met.
std::string Render(const std::vector<SummaryRow>& rows);

}  // namespace qorreport

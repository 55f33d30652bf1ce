// Traces of unexpected conditions.
//
// Traces are kept in memory (tests read them), the newest kMaxKeptTraces of them, and
// written to stderr only when the environment variable QOR_TRACE_STDERR is set. Safe to
// call from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "QORPlatformExport.h"

/// One unexpected error as it was traced.
struct QORTrace {
  /// What the caller put first.
  std::string prefix;
  /// The condition that failed.
  std::string condition;
  /// The source line.
  int line;
  /// The function.
  std::string function;
  /// The source file.
  std::string file;
};

/// The traces of unexpected errors, kept in the process.
class QOR_PLATFORM_API QORESCTraceServices {
 public:
  /// The most traces kept; older ones are dropped.
  static constexpr std::size_t kMaxKeptTraces = 10000;

  /// Traces an unexpected error.
  static void DumpUnexpectedError(const char* prefix, const char* condition, int line,
                                  const char* function, const char* file);
  /// The traces kept, oldest first.
  static std::vector<QORTrace> Traces();
  /// Forgets every trace.
  static void ClearTraces();
};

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

struct QORTrace {
  std::string prefix;
  std::string condition;
  int line;
  std::string function;
  std::string file;
};

class QOR_PLATFORM_API QORESCTraceServices {
 public:
  static constexpr std::size_t kMaxKeptTraces = 10000;

  static void DumpUnexpectedError(const char* prefix, const char* condition, int line,
                                  const char* function, const char* file);
  static std::vector<QORTrace> Traces();
  static void ClearTraces();
};

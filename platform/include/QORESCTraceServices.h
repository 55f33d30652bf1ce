// Traces of unexpected conditions.
//
// Every trace is kept in memory (tests read them) and written to stderr only when the
// environment variable QOR_TRACE_STDERR is set. Safe to call from any thread.
#pragma once

#include <string>
#include <vector>

struct QORTrace {
  std::string prefix;
  std::string condition;
  int line;
  std::string function;
  std::string file;
};

class QORESCTraceServices {
 public:
  static void DumpUnexpectedError(const char* prefix, const char* condition, int line,
                                  const char* function, const char* file);
  static std::vector<QORTrace> Traces();
  static void ClearTraces();
};

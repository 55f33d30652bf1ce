// Traces: kept in memory for the process, where tests read them; stderr only on request,
// so that test runs stay quiet.
#include "QORESCTraceServices.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include "QORGetEnv.h"
#include "QORNoDestructor.h"
#include "QORNoThrow.h"

namespace {

struct TraceStore {
  std::mutex mutex;
  std::deque<QORTrace> traces;
};

TraceStore& Store() {
  static qor::internal::QORNoDestructor<TraceStore> store;
  return store.get();
}

std::string Text(const char* text) { return text ? text : ""; }

void WriteToStderr(const QORTrace& trace) {
  std::fprintf(stderr, "%s%s(%d) %s: unexpected %s\n", trace.prefix.c_str(), trace.file.c_str(),
               trace.line, trace.function.c_str(), trace.condition.c_str());
}

}  // namespace

void QORESCTraceServices::DumpUnexpectedError(const char* prefix, const char* condition, int line,
                                              const char* function, const char* file) {
  // Traces are written on failure paths, often because memory ran out: a trace that finds
  // none is lost, and the failure goes on to its caller.
  (void)QORNoThrow(false, false, [&] {
    QORTrace trace{Text(prefix), Text(condition), line, Text(function), Text(file)};
    if (QORGetEnv("QOR_TRACE_STDERR") != nullptr) WriteToStderr(trace);
    TraceStore& store = Store();
    std::lock_guard lock(store.mutex);
    // A process that runs for days must not grow with every failure it meets.
    if (store.traces.size() >= QORESCTraceServices::kMaxKeptTraces) store.traces.pop_front();
    store.traces.push_back(std::move(trace));
    return true;
  });
}

std::vector<QORTrace> QORESCTraceServices::Traces() {
  TraceStore& store = Store();
  std::lock_guard lock(store.mutex);
  return {store.traces.begin(), store.traces.end()};
}

void QORESCTraceServices::ClearTraces() {
  TraceStore& store = Store();
  std::lock_guard lock(store.mutex);
  store.traces.clear();
}

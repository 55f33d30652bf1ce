// A module library for the loader's tests: its table starts and ends with a slot that
// runs and holds a null slot between; each run is counted.
#include <atomic>

#include "QOROMModule.h"

extern "C" __attribute__((visibility("default"))) int QORTestCountingModuleSlotRuns();

namespace {

std::atomic<int> g_slotRuns{0};

QOROMModule* CountRun();

const QORRegistrationFunction g_table[3] = {&CountRun, nullptr, &CountRun};

QOROMModule g_module(QOROMModuleInfo{&g_table[0], &g_table[2]});

QOROMModule* CountRun() {
  g_slotRuns.fetch_add(1);
  return &g_module;
}

}  // namespace

int QORTestCountingModuleSlotRuns() { return g_slotRuns.load(); }

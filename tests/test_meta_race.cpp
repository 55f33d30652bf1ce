// Threads that ask at once for a class's meta-class make it exactly once. The module is
// opened without running its registrations, so the first ask really races.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "QORBaseUnknown.h"
#include "QORMetaObjectCounter.h"

namespace {

using InterfaceFunction = IUnknown* (*)(QORBaseUnknown*, QORBaseUnknown*);

TEST(MetaClassRace, ManyThreadsCauseOneRetrieval) {
  void* handle = dlopen(QOR_MODULE_DIR "/libQORHvkWeb.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  const auto exported = reinterpret_cast<InterfaceFunction>(
      dlsym(handle, "CreateBOAQORIHvkWebManagerQOREHvkWebManager"));
  ASSERT_NE(exported, nullptr);

  const long before = QORMetaObjectCounter::RetrieveMetaObjectCallCount();
  constexpr int kThreads = 16;
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      // Each call retrieves the meta-class; with no object it adapts nothing.
      EXPECT_EQ(exported(nullptr, nullptr), nullptr);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(QORMetaObjectCounter::RetrieveMetaObjectCallCount() - before, 1);
  // The handle stays open: the module's objects live until the process ends.
}

}  // namespace

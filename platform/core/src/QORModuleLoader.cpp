/*
 * Opens a library and runs the registration functions its modules list. Static constructors inside
 * dlopen call Announce, which queues module pointers; Load then takes the queue and walks each
 * table. The queue has its own mutex because Announce runs while Load already holds m_loadMutex,
 * which is not recursive.
 */
#include "QORModuleLoader.h"

#include <dlfcn.h>

#include <utility>

#include "QORNoDestructor.h"

namespace qor::internal {

namespace {

void SetError(std::string* error, const char* text) {
  if (error != nullptr) *error = text ? text : "unknown error";
}

void RunRegistrationTable(const QOROMModuleInfo& info) {
  if (info.first == nullptr || info.last == nullptr) return;
  // The last slot is included: with first at index 0 and last at index 2, three slots are visited.
  for (const QORRegistrationFunction* slot = info.first; slot <= info.last; ++slot) {
    // Each slot answers the module object; the loader needs nothing from it.
    if (*slot != nullptr) (void)(*slot)();
  }
}

}  // namespace

QORModuleLoader& QORModuleLoader::Instance() {
  static QORNoDestructor<QORModuleLoader> loader;
  return loader.get();
}

void QORModuleLoader::Announce(const QOROMModule* module) {
  std::lock_guard lock(m_announcedMutex);
  m_announced.push_back(module);
}

std::vector<const QOROMModule*> QORModuleLoader::TakeAnnounced() {
  std::lock_guard lock(m_announcedMutex);
  // Emptying the queue in the same step keeps a later load from registering these modules again.
  return std::exchange(m_announced, {});
}

HRESULT QORModuleLoader::Load(const char* libraryPath, std::string* error) {
  if (libraryPath == nullptr || *libraryPath == '\0') {
    SetError(error, "no library path given");
    return E_FAIL;
  }
  std::lock_guard lock(m_loadMutex);
  if (m_loadedPaths.count(libraryPath) != 0) return S_OK;

  dlerror();
  void* handle = dlopen(libraryPath, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    SetError(error, dlerror());
    return E_FAIL;
  }
  // The same library under another name: it was registered when first loaded.
  if (m_loadedHandles.count(handle) != 0) {
    // Remembering this name as well lets the next call with it return before dlopen.
    m_loadedPaths.insert(libraryPath);
    return S_OK;
  }
  const std::vector<const QOROMModule*> modules = TakeAnnounced();
  if (modules.empty()) {
    dlclose(handle);
    SetError(error, "the library declares no module object");
    return E_FAIL;
  }
  for (const QOROMModule* module : modules) RunRegistrationTable(module->Info());
  m_loadedHandles.insert(handle);
  m_loadedPaths.insert(libraryPath);
  return S_OK;
}

}  // namespace qor::internal

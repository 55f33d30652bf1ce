// The module loader: opens module libraries and runs their registration tables.
//
// A module object announces itself from its library's static initialisation, that is
// while the loader's dlopen runs; the loader then runs the non-null slots of every
// announced module once. Libraries stay loaded for the process. Safe from any thread.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "QOROMModule.h"
#include "QORResult.h"

namespace qor::internal {

class QORModuleLoader {
 public:
  static QORModuleLoader& Instance();

  void Announce(const QOROMModule* module);
  [[nodiscard]] HRESULT Load(const char* libraryPath, std::string* error);

 private:
  std::vector<const QOROMModule*> TakeAnnounced();

  std::mutex m_announcedMutex;
  std::vector<const QOROMModule*> m_announced;

  // Held for a whole load, so a library is opened and registered by one thread only.
  std::mutex m_loadMutex;
  std::set<std::string> m_loadedPaths;
  std::set<void*> m_loadedHandles;
};

}  // namespace qor::internal

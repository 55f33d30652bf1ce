/// \class QOROMModule
/// QOROMModule: a module's one module object, over the bounds of its registration table.
///
/// The module object's constructor announces the module to the platform's loader, which
/// runs the table's non-null slots once, while the library is being loaded.
#pragma once

#include "QORPlatformExport.h"

class QOROMModule;
typedef QOROMModule* (*QORRegistrationFunction)();

/// The bounds of a module's registration table: its first and its last slot.
struct QOROMModuleInfo {
  /// The table's first slot.
  const QORRegistrationFunction* first;
  /// The table's last slot (the loader runs it too).
  const QORRegistrationFunction* last;
};

class QOR_PLATFORM_API QOROMModule {
 public:
  /// Announces the module whose table `info` bounds to the loader.
  explicit QOROMModule(const QOROMModuleInfo& info);
  /// The bounds of the module's table.
  const QOROMModuleInfo& Info() const { return m_info; }

 private:
  QOROMModuleInfo m_info;
};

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
  /// The module's first entry.
  const QORRegistrationFunction* first;
  /// One past the module's last entry.
  const QORRegistrationFunction* last;
};

class QOR_PLATFORM_API QOROMModule {
 public:
  /// A module described by `info`.
  explicit QOROMModule(const QOROMModuleInfo& info);
  /// What the module holds.
  const QOROMModuleInfo& Info() const { return m_info; }

 private:
  QOROMModuleInfo m_info;
};

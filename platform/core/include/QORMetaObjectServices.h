// The meta-class services of the object model: its guard and the meta-class factory.
//
// Modules make the meta-classes of their classes through these, at most once per class,
// under the guard. Both are safe to use from any thread.
#pragma once

#include <cstddef>

#include "QORMetaClass.h"
#include "QORPlatformExport.h"

namespace vzt::internal {

/// The object model's guard: a process-wide recursive lock held while a meta-class is made.
class QOR_PLATFORM_API om_guard {
 public:
  om_guard();
  ~om_guard();
  om_guard(const om_guard&) = delete;
  om_guard& operator=(const om_guard&) = delete;
};

/// Makes the meta-class of a class. Never answers null for a valid name.
QOR_PLATFORM_API QORMetaClass* fct_RetrieveMetaObject(const char* className, int kind,
                                                      QORMetaClass* parent, const char* nullName,
                                                      const char* framework,
                                                      std::size_t instanceSize);

}  // namespace vzt::internal

// How often the object model made a meta-class. For tests only; not installed.
#pragma once

#include "QORPlatformExport.h"

namespace QORMetaObjectCounter {
// How many times vzt::internal::fct_RetrieveMetaObject ran in this process.
QOR_PLATFORM_API long RetrieveMetaObjectCallCount();
}  // namespace QORMetaObjectCounter

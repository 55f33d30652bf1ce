// ToCreateBOA: the object model's step from an implementation object to an interface pointer.
#pragma once

#include "QORBaseUnknown.h"
#include "QORComponentFunctions.h"
#include "QORMetaClass.h"
#include "QORPlatformExport.h"

/// Answers the interface pointer for `object` as an implementation of `implementation`:
/// the object itself with one more reference when it is a kind of `iid`. A null object
/// is made with `create`; null when nothing can be answered.
QOR_PLATFORM_API IUnknown* ToCreateBOA(QORBaseUnknown* object, QORBaseUnknown* outer,
                                       QORMetaClass* implementation, const IID& iid,
                                       QORCreationFunction create);

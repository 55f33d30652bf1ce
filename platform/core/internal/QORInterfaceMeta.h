// The meta-classes of the platform's own interfaces.
#pragma once

#include "QORGUID.h"
#include "QORMetaClass.h"

namespace qor::internal {

// A new interface meta-class named `name`, derived from QORBaseUnknown, kept for the
// process. Callers keep the result in a function-local static so it is made once.
QORMetaClass* NewInterfaceMeta(const char* name, const IID& iid);

}  // namespace qor::internal

// Defines Interface::ClassId() and Interface::MetaObject(); the meta-class is made once,
// thread-safely, on first use.
#define QOR_DEFINE_INTERFACE_IDENTITY(Interface, iid)                               \
  const IID& Interface::ClassId() { return iid; }                                   \
  QORMetaClass* Interface::MetaObject() {                                           \
    static QORMetaClass* const meta = qor::internal::NewInterfaceMeta(#Interface, iid); \
    return meta;                                                                    \
  }

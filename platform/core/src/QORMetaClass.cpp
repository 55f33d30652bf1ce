// Meta-classes: identity of classes and interfaces, walked up the parent chain.
#include "QORMetaClass.h"

#include "QORBaseUnknown.h"
#include "QORInterfaceMeta.h"

QORMetaClass::QORMetaClass(const char* typeName, QORMetaClass* parent, const IID* iid,
                           const char* framework, std::size_t instanceSize, Lender lender)
    : m_typeName(typeName ? typeName : ""),
      m_parent(parent),
      m_iid(iid ? *iid : IID{}),
      m_hasIID(iid != nullptr),
      m_framework(framework ? framework : ""),
      m_instanceSize(instanceSize),
      m_lender(lender) {}

int QORMetaClass::IsAKindOf(const char* name) const {
  if (name == nullptr) return 0;
  for (const QORMetaClass* meta = this; meta != nullptr; meta = meta->m_parent) {
    if (meta->m_typeName == name) return 1;
  }
  return 0;
}

int QORMetaClass::IsAKindOf(const IID& iid) const {
  for (const QORMetaClass* meta = this; meta != nullptr; meta = meta->m_parent) {
    // Without the m_hasIID test, a class that has no identifier would match a lookup for the
    // default IID.
    if (meta->m_hasIID && meta->m_iid == iid) return 1;
  }
  return 0;
}

namespace qor::internal {

// Hanging the interface under QORBaseUnknown lets the chain walk reach that base too.
QORMetaClass* NewInterfaceMeta(const char* name, const IID& iid) {
  return new QORMetaClass(name, QORBaseUnknown::MetaObject(), &iid, "QORPlatform", 0);
}

}  // namespace qor::internal

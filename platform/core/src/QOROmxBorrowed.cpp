// Lending an interface: the object's class answers it, through its meta-class.
#include "QOROmxBorrowed.h"

#include "QORMetaClass.h"

HRESULT QORLendInterface(QORBaseUnknown* object, const IID& iid, void** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (object == nullptr) return E_INVALIDARG;
  const QORMetaClass* meta = object->GetMetaClass();
  if (meta == nullptr || meta->GetLender() == nullptr) return E_NOTIMPL;
  *out = meta->GetLender()(*object, iid);
  return *out ? S_OK : E_NOINTERFACE;
}

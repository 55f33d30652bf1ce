// Lending an interface: the object's class answers it, through its meta-class.
#include "QOROmxBorrowed.h"

#include "QORMetaClass.h"

HRESULT QORLendInterface(QORBaseUnknown* object, const IID& iid, void** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  if (object == nullptr) return E_INVALIDARG;
  const QORMetaClass* meta = object->GetMetaClass();
  if (meta == nullptr || meta->GetLender() == nullptr) return E_NOTIMPL;
  const HRESULT hr = meta->GetLender()(*object, iid, out);
  // What is lent is the pointer; a code that says otherwise does not make one.
  if (FAILED(hr)) *out = nullptr;
  if (SUCCEEDED(hr) && *out == nullptr) return E_NOINTERFACE;
  return hr;
}

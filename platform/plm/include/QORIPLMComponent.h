/// \class QORIPLMComponent
/// QORIPLMComponent: the navigation interface of a PLM component, which gives its adapter
/// identificator; reached with QueryInterface and its ClassId().
#pragma once

#include "QORBaseUnknown.h"
#include "QORIAdpPLMIdentificator.h"
#include "QORMetaClass.h"
#include "QORPlatformExport.h"
#include "QORResult.h"

class QOR_PLATFORM_API QORIPLMComponent : public QORBaseUnknown {
 public:
  /// The interface's identifier.
  static const IID& ClassId();
  /// The interface's meta-class.
  static QORMetaClass* MetaObject();
  /// The component's adapter identificator, with one reference.
  [[nodiscard]] virtual HRESULT GetAdpIdentificator(QORIAdpPLMIdentificator** out) = 0;
  /// The component's adapter identificator without a reference, valid while the component's
  /// object is held; answers as GetAdpIdentificator does. E_NOTIMPL, with null, when the
  /// component cannot lend it: ask GetAdpIdentificator then.
  [[nodiscard]] virtual HRESULT LendAdpIdentificator(QORIAdpPLMIdentificator** out) {
    if (out != nullptr) *out = nullptr;
    return E_NOTIMPL;
  }
};

/// \class QORIAdpPLMIdentificator
/// QORIAdpPLMIdentificator: how a PLM component tells its identity to the identification.
#pragma once

#include <string_view>

#include "QORBaseUnknown.h"
#include "QORMetaClass.h"
#include "QORPlatformExport.h"
#include "QORResult.h"
#include "QORUnicodeString.h"

/// Gives the identity of a PLM component to the platform's identification.
class QOR_PLATFORM_API QORIAdpPLMIdentificator : public QORBaseUnknown {
 public:
  /// The interface's identifier.
  static const IID& ClassId();
  /// The interface's meta-class.
  static QORMetaClass* MetaObject();
  /// The physical identifier's text; negative when the component cannot tell it.
  [[nodiscard]] virtual HRESULT GetPhysicalIdText(QORUnicodeString& out) const = 0;
  /// The same text where it lies, valid while the identificator lives unchanged; answers as
  /// GetPhysicalIdText does. E_NOTIMPL when the identificator keeps no such text: ask
  /// GetPhysicalIdText then.
  [[nodiscard]] virtual HRESULT ViewPhysicalIdText(std::string_view& out) const {
    out = {};
    return E_NOTIMPL;
  }
};

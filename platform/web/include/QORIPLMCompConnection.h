/// \class QORIPLMCompConnection
/// QORIPLMCompConnection: one connection to a PLM repository, with its status and parameters.
#pragma once

#include "QORBaseUnknown.h"
#include "QORMetaClass.h"
#include "QORPLMConnectionParameters.h"
#include "QORPlatformExport.h"
#include "QORResult.h"

class QOR_PLATFORM_API QORIPLMCompConnection : public QORBaseUnknown {
 public:
  /// The interface's identifier.
  static const IID& ClassId();
  /// The interface's meta-class.
  static QORMetaClass* MetaObject();
  /// 0 for the connection to use.
  virtual int GetConnectionStatus() = 0;
  /// The parameters with one reference, or null.
  [[nodiscard]] virtual HRESULT GetConnectionParameters(QORPLMConnectionParameters** out) = 0;
};

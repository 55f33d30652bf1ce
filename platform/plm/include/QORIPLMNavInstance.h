/// \class QORIPLMNavInstance
/// QORIPLMNavInstance: the navigation interface of an instance of a PLM reference; reached with
/// QueryInterface and its ClassId().
#pragma once

#include "QORBaseUnknown.h"
#include "QORIPLMNavReference.h"
#include "QORMetaClass.h"
#include "QORPlatformExport.h"
#include "QORResult.h"

class QOR_PLATFORM_API QORIPLMNavInstance : public QORBaseUnknown {
 public:
  /// The interface's identifier.
  static const IID& ClassId();
  /// The interface's meta-class.
  static QORMetaClass* MetaObject();
  /// The reference this instance is an instance of, with one reference; null when none.
  [[nodiscard]] virtual HRESULT GetReferenceInstanceOf(QORIPLMNavReference** out) = 0;
};

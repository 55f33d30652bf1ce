/// \class QORIPLMNavReference
/// QORIPLMNavReference: the navigation interface of a PLM reference: the object that
/// occurrences and instances stand for; reached with QueryInterface and its ClassId().
#pragma once

#include "QORBaseUnknown.h"
#include "QORMetaClass.h"
#include "QORPlatformExport.h"
#include "QORResult.h"

class QOR_PLATFORM_API QORIPLMNavReference : public QORBaseUnknown {
 public:
  /// The interface's identifier.
  static const IID& ClassId();
  /// The interface's meta-class.
  static QORMetaClass* MetaObject();
};

// PLM navigation interfaces, reached with QueryInterface and their ClassId().
#pragma once

#include "QORBaseUnknown.h"
#include "QORMetaClass.h"
#include "QORPLMID.h"
#include "QORResult.h"

class QORIPLMNavReference : public QORBaseUnknown {
 public:
  static const IID& ClassId();
  static QORMetaClass* MetaObject();
};

class QORIPLMNavOccurrence : public QORBaseUnknown {
 public:
  static const IID& ClassId();
  static QORMetaClass* MetaObject();
  // The reference this occurrence stands for, with one reference; null when none.
  virtual HRESULT GetReference(QORIPLMNavReference** out) = 0;
};

class QORIPLMNavInstance : public QORBaseUnknown {
 public:
  static const IID& ClassId();
  static QORMetaClass* MetaObject();
  // The reference this instance is an instance of, with one reference; null when none.
  virtual HRESULT GetReferenceInstanceOf(QORIPLMNavReference** out) = 0;
};

class QORIPLMComponent : public QORBaseUnknown {
 public:
  static const IID& ClassId();
  static QORMetaClass* MetaObject();
  // The component's adapter identificator, with one reference.
  virtual HRESULT GetAdpIdentificator(QORIAdpPLMIdentificator** out) = 0;
};

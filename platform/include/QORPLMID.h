// PLM identification: physical identifiers, PLM identifiers and the adapter identificator.
#pragma once

#include "QORBaseUnknown.h"
#include "QORMetaClass.h"
#include "QORResult.h"
#include "QORUnicodeString.h"

// The physical identifier of a PLM object.
class QORPLMID_Any {
 public:
  // The physical id; the empty string means that there is none.
  const QORUnicodeString& ToString() const { return m_text; }
  // Reads a physical id. E_INVALIDARG for empty text or text holding blanks or control
  // characters; the value is then unchanged.
  HRESULT FromString(std::string_view text);
  HRESULT FromString(const QORUnicodeString& text) { return FromString(text.View()); }
  HRESULT FromString(const char* text) { return FromString(std::string_view(text ? text : "")); }
  friend bool operator==(const QORPLMID_Any& a, const QORPLMID_Any& b) { return a.m_text == b.m_text; }

 private:
  QORUnicodeString m_text;
};

// Gives the identity of a PLM component to the platform's identification.
class QORIAdpPLMIdentificator : public QORBaseUnknown {
 public:
  static const IID& ClassId();
  static QORMetaClass* MetaObject();
  // The physical identifier's text; negative when the component cannot tell it.
  virtual HRESULT GetPhysicalIdText(QORUnicodeString& out) const = 0;
};

// The value that identifies a PLM object.
class QORPLMID {
 public:
  // Makes the identifier of the component behind `identificator`. E_FAIL for a null
  // identificator or one that cannot tell its physical identifier. An identificator that
  // tells the empty text gives an identifier whose physical id is empty.
  static HRESULT GetPLMIDFromAdpIdentificator(QORIAdpPLMIdentificator* identificator, QORPLMID& out);

  const QORPLMID_Any& GetPhysicalId() const { return m_physicalId; }
  friend bool operator==(const QORPLMID& a, const QORPLMID& b) { return a.m_physicalId == b.m_physicalId; }

 private:
  friend QORPLMID QORAdpQueryPLMIDByPhysicalId(QORPLMID_Any physicalId);
  QORPLMID_Any m_physicalId;
};

// The identifier of the object with that physical identifier, known or not.
QORPLMID QORAdpQueryPLMIDByPhysicalId(QORPLMID_Any physicalId);

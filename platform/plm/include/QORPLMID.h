/// \class QORPLMID
/// QORPLMID: the value that identifies a PLM object, made from its identificator or its
/// physical identifier.
#pragma once

#include <string_view>

#include "QORIAdpPLMIdentificator.h"
#include "QORPLMID_Any.h"
#include "QORPlatformExport.h"
#include "QORResult.h"

/// The value that identifies a PLM object.
class QOR_PLATFORM_API QORPLMID {
 public:
  /// Makes the identifier of the component behind `identificator`. E_FAIL for a null
  /// identificator or one that cannot tell its physical identifier. An identificator that
  /// tells the empty text gives an identifier whose physical id is empty.
  [[nodiscard]] static HRESULT GetPLMIDFromAdpIdentificator(QORIAdpPLMIdentificator* identificator, QORPLMID& out);
  /// The physical id that GetPLMIDFromAdpIdentificator would give `identificator`, failing
  /// where it fails, with no identifier made: viewed where the identificator keeps it (valid
  /// while it lives unchanged), else copied into `copy` and viewed there.
  [[nodiscard]] static HRESULT ViewPhysicalIdOf(const QORIAdpPLMIdentificator* identificator,
                                                QORUnicodeString& copy, std::string_view& out);

  /// The physical id.
  const QORPLMID_Any& GetPhysicalId() const { return m_physicalId; }
  /// Equal when the physical ids are.
  friend bool operator==(const QORPLMID& a, const QORPLMID& b) { return a.m_physicalId == b.m_physicalId; }

 private:
  friend QORPLMID QORAdpQueryPLMIDByPhysicalId(QORPLMID_Any physicalId);
  QORPLMID_Any m_physicalId;
};

/// The identifier of the object with that physical identifier, known or not.
QOR_PLATFORM_API QORPLMID QORAdpQueryPLMIDByPhysicalId(QORPLMID_Any physicalId);

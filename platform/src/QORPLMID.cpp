// PLM identifiers: a physical id is printable text without blanks.
#include "QORPLMID.h"

#include <algorithm>

namespace {

bool IsPhysicalIdByte(unsigned char c) { return c > 0x20 && c != 0x7F; }

}  // namespace

HRESULT QORPLMID_Any::FromString(const QORUnicodeString& text) {
  const std::string_view bytes = text.View();
  if (bytes.empty()) return E_INVALIDARG;
  if (!std::all_of(bytes.begin(), bytes.end(),
                   [](char c) { return IsPhysicalIdByte(static_cast<unsigned char>(c)); }))
    return E_INVALIDARG;
  m_text = text;
  return S_OK;
}

HRESULT QORPLMID::GetPLMIDFromAdpIdentificator(QORIAdpPLMIdentificator* identificator,
                                               QORPLMID& out) {
  if (identificator == nullptr) return E_FAIL;
  QORUnicodeString text;
  if (FAILED(identificator->GetPhysicalIdText(text))) return E_FAIL;
  QORPLMID_Any physicalId;
  // An object without a physical id gives an identifier whose text is empty; callers test it.
  if (!text.IsEmpty() && FAILED(physicalId.FromString(text))) return E_FAIL;
  out = QORAdpQueryPLMIDByPhysicalId(physicalId);
  return S_OK;
}

QORPLMID QORAdpQueryPLMIDByPhysicalId(const QORPLMID_Any& physicalId) {
  QORPLMID id;
  id.m_physicalId = physicalId;
  return id;
}

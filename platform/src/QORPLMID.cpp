// PLM identifiers: a physical id is printable text without blanks.
#include "QORPLMID.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

bool IsPhysicalIdByte(unsigned char c) { return c > 0x20 && c != 0x7F; }

constexpr uint64_t kEach(unsigned char byte) { return 0x0101010101010101ull * byte; }

// Whether one of eight bytes is a blank, a control character or DEL. Ids are read on every
// query, so they are checked a word at a time: a byte below 0x21 borrows when 0x21 is taken
// away (bytes from 0x80 on, whose top bit is set, are left out), and DEL is the byte that
// becomes zero when 0x7F is xored in.
bool HasRefusedByte(uint64_t word) {
  const uint64_t top = kEach(0x80);
  const uint64_t low = (word - kEach(0x21)) & ~word & top;
  const uint64_t del = word ^ kEach(0x7F);
  return (low | ((del - kEach(0x01)) & ~del & top)) != 0;
}

bool IsPhysicalIdText(std::string_view bytes) {
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    if (HasRefusedByte(word)) return false;
  }
  for (; at < bytes.size(); ++at) {
    if (!IsPhysicalIdByte(static_cast<unsigned char>(bytes[at]))) return false;
  }
  return true;
}

}  // namespace

HRESULT QORPLMID_Any::FromString(std::string_view text) {
  if (text.empty() || !IsPhysicalIdText(text)) return E_INVALIDARG;
  m_text.Assign(text);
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
  out = QORAdpQueryPLMIDByPhysicalId(std::move(physicalId));
  return S_OK;
}

QORPLMID QORAdpQueryPLMIDByPhysicalId(QORPLMID_Any physicalId) {
  QORPLMID id;
  id.m_physicalId = std::move(physicalId);
  return id;
}

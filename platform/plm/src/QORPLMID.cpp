// PLM identifiers: a physical id is printable text without blanks.
#include "QORPLMID.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "QORIAdpPLMIdentificator.h"
#include "QORNoThrow.h"
#include "QORPLMID_Any.h"

namespace {

bool IsPhysicalIdByte(unsigned char c) { return c > 0x20 && c != 0x7F; }

constexpr uint64_t kEach(unsigned char byte) { return 0x0101010101010101ull * byte; }

// The top bit of each of eight bytes that is a blank, a control character or DEL. Ids are
// read on every query, so they are checked a word at a time: a byte below 0x21 borrows when
// 0x21 is taken away (bytes from 0x80 on, whose top bit is set, are left out), and DEL is the
// byte that becomes zero when 0x7F is xored in.
uint64_t RefusedBytes(uint64_t word) {
  const uint64_t top = kEach(0x80);
  const uint64_t low = (word - kEach(0x21)) & ~word & top;
  const uint64_t del = word ^ kEach(0x7F);
  return low | ((del - kEach(0x01)) & ~del & top);
}

uint64_t WordAt(std::string_view bytes, std::size_t at) {
  uint64_t word;
  std::memcpy(&word, bytes.data() + at, 8);
  return word;
}

bool IsPhysicalIdText(std::string_view bytes) {
  if (bytes.size() < 8) {
    for (const char c : bytes) {
      if (!IsPhysicalIdByte(static_cast<unsigned char>(c))) return false;
    }
    return true;
  }
  // Whole words, the last one overlapping the one before when the length is no multiple of
  // eight; one test at the end.
  uint64_t refused = RefusedBytes(WordAt(bytes, bytes.size() - 8));
  for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) refused |= RefusedBytes(WordAt(bytes, at));
  return refused == 0;
}

}  // namespace

HRESULT QORPLMID_Any::FromString(std::string_view text) {
  if (text.empty() || !IsPhysicalIdText(text)) return E_INVALIDARG;
  return QORNoThrow([&] {
    m_text.Assign(text);
    return S_OK;
  });
}

HRESULT QORPLMID::ViewPhysicalIdOf(const QORIAdpPLMIdentificator* identificator,
                                   QORUnicodeString& copy, std::string_view& out) {
  out = {};
  if (identificator == nullptr) return E_FAIL;
  std::string_view text;
  const HRESULT viewed = identificator->ViewPhysicalIdText(text);
  if (viewed == E_NOTIMPL) {
    if (FAILED(identificator->GetPhysicalIdText(copy))) return E_FAIL;
    text = copy.View();
  } else if (FAILED(viewed)) {
    return E_FAIL;
  }
  // An object without a physical id gives an identifier whose text is empty; callers test it.
  if (!text.empty() && !IsPhysicalIdText(text)) return E_FAIL;
  out = text;
  return S_OK;
}

HRESULT QORPLMID::GetPLMIDFromAdpIdentificator(QORIAdpPLMIdentificator* identificator,
                                               QORPLMID& out) {
  QORUnicodeString copy;
  std::string_view text;
  if (FAILED(ViewPhysicalIdOf(identificator, copy, text))) return E_FAIL;
  QORPLMID_Any physicalId;
  if (!text.empty() && FAILED(physicalId.FromString(text))) return E_FAIL;
  out = QORAdpQueryPLMIDByPhysicalId(std::move(physicalId));
  return S_OK;
}

QORPLMID QORAdpQueryPLMIDByPhysicalId(QORPLMID_Any physicalId) {
  QORPLMID id;
  id.m_physicalId = std::move(physicalId);
  return id;
}

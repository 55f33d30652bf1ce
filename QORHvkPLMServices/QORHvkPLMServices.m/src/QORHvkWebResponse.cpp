/*
 * Carries one answer's texts to its reader, by copy or, from a record about to go, by move.
 */
#include "QORHvkWebResponse.h"

#include <utility>

#include "QORNoThrow.h"

HRESULT QORHvkWebResponse::Initialize(QORUnicodeString code, QORUnicodeString statusText,
                                      QORUnicodeString content) {
  // Any copying was done, and could fail, when the caller made the arguments; only moves remain.
  m_code = std::move(code);
  m_statusText = std::move(statusText);
  m_content = std::move(content);
  m_initialized = true;
  return S_OK;
}

HRESULT QORHvkWebResponse::GetData(QORUnicodeString& code, QORUnicodeString& statusText,
                                   QORUnicodeString& content) const& {
  if (!m_initialized) return E_FAIL;
  return QORNoThrow([&] {
    code = m_code;
    statusText = m_statusText;
    content = m_content;
    return S_OK;
  });
}

HRESULT QORHvkWebResponse::GetData(QORUnicodeString& code, QORUnicodeString& statusText,
                                   QORUnicodeString& content) && {
  if (!m_initialized) return E_FAIL;
  // m_initialized stays true, so a second read returns S_OK with whatever the moves left behind.
  code = std::move(m_code);
  statusText = std::move(m_statusText);
  content = std::move(m_content);
  return S_OK;
}

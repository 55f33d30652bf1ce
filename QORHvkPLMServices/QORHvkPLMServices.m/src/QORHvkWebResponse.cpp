#include "QORHvkWebResponse.h"

HRESULT QORHvkWebResponse::Initialize(const QORUnicodeString& code,
                                      const QORUnicodeString& statusText,
                                      const QORUnicodeString& content) {
  m_code = code;
  m_statusText = statusText;
  m_content = content;
  m_initialized = true;
  return S_OK;
}

HRESULT QORHvkWebResponse::GetData(QORUnicodeString& code, QORUnicodeString& statusText,
                                   QORUnicodeString& content) const {
  if (!m_initialized) return E_FAIL;
  code = m_code;
  statusText = m_statusText;
  content = m_content;
  return S_OK;
}

#include "QORHvkWebResource.h"

#include <utility>

HRESULT QORHvkWebResource::Initialize(const QORUnicodeString& path, QORUnicodeString body,
                                      const QOROmxOHMap& headers, bool withCSRF) {
  m_path = path;
  m_body = std::move(body);
  m_headers = headers;
  m_withCSRF = withCSRF;
  m_initialized = true;
  return S_OK;
}

HRESULT QORHvkWebResource::GetData(QORUnicodeString& path, QORUnicodeString& body,
                                   QOROmxOHMap& headers, bool& withCSRF) const {
  if (!m_initialized) return E_FAIL;
  path = m_path;
  body = m_body;
  headers = m_headers;
  withCSRF = m_withCSRF;
  return S_OK;
}

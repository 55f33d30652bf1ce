/*
 * Holds one request between the caller that fills it and the web manager that reads it, replacing
 * all of it or, when memory runs out, none of it.
 */
#include "QORHvkWebResource.h"

#include <utility>

#include "QORNoThrow.h"

HRESULT QORHvkWebResource::Initialize(const QORUnicodeString& path, QORUnicodeString body,
                                      const QOROmxOHMap& headers, bool withCSRF) {
  return QORNoThrow([&] {
    // The copies first: a record that cannot take the new request keeps the one it has.
    QORUnicodeString newPath(path);
    QOROmxOHMap newHeaders(headers);
    m_path = std::move(newPath);
    m_body = std::move(body);
    m_headers = std::move(newHeaders);
    m_withCSRF = withCSRF;
    m_initialized = true;
    return S_OK;
  });
}

HRESULT QORHvkWebResource::GetData(QORUnicodeString& path, QORUnicodeString& body,
                                   QOROmxOHMap& headers, bool& withCSRF) const {
  if (!m_initialized) return E_FAIL;
  return QORNoThrow([&] {
    // These copies go straight into the caller's variables, so running out of memory midway can
    // leave the earlier ones already overwritten.
    path = m_path;
    body = m_body;
    headers = m_headers;
    withCSRF = m_withCSRF;
    return S_OK;
  });
}

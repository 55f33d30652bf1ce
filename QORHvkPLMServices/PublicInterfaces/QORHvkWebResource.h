/// \class QORHvkWebResource
/// QORHvkWebResource: the request record handed to a web manager.
#pragma once

#include "QORHvkPLMServicesExport.h"
#include "QOROmxOHMap.h"
#include "QORResult.h"
#include "QORUnicodeString.h"

class QORHVK_PLMSERVICES_API QORHvkWebResource {
 public:
  QORHvkWebResource() = default;
  /// Stores the path (relative to the server URL), the body, the extra headers and
  /// whether the request carries the server's CSRF token. A body handed over with std::move
  /// is not copied. E_OUTOFMEMORY, with the record as it was, when memory runs out.
  [[nodiscard]] HRESULT Initialize(const QORUnicodeString& path, QORUnicodeString body,
                                   const QOROmxOHMap& headers, bool withCSRF);
  /// Gives back what Initialize stored. E_FAIL before Initialize; E_OUTOFMEMORY when memory
  /// runs out.
  [[nodiscard]] HRESULT GetData(QORUnicodeString& path, QORUnicodeString& body,
                                QOROmxOHMap& headers, bool& withCSRF) const;
  /// Whether Initialize stored a request.
  bool IsInitialized() const { return m_initialized; }
  /// What Initialize stored, to read where it lies (empty, or false, before Initialize).
  const QORUnicodeString& Path() const { return m_path; }
  /// The body Initialize stored.
  const QORUnicodeString& Body() const { return m_body; }
  /// The extra header fields Initialize stored.
  const QOROmxOHMap& Headers() const { return m_headers; }
  /// Whether the request carries the server's CSRF token, as Initialize stored it.
  bool WithCSRF() const { return m_withCSRF; }

 private:
  bool m_initialized = false;
  QORUnicodeString m_path;
  QORUnicodeString m_body;
  QOROmxOHMap m_headers;
  bool m_withCSRF = false;
};

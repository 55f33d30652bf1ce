/// \class QORHvkWebResponse
/// QORHvkWebResponse: the answer record filled by a web manager.
#pragma once

#include "QORHvkPLMServicesExport.h"
#include "QORResult.h"
#include "QORUnicodeString.h"

class QORHVK_PLMSERVICES_API QORHvkWebResponse {
 public:
  QORHvkWebResponse() = default;
  /// Stores the HTTP status code as text (such as "200"), the status text and the body.
  /// Taken by value: a body handed over with std::move is not copied.
  [[nodiscard]] HRESULT Initialize(QORUnicodeString code, QORUnicodeString statusText,
                                   QORUnicodeString content);
  /// Gives back what Initialize stored. E_FAIL before Initialize; E_OUTOFMEMORY when memory
  /// runs out.
  [[nodiscard]] HRESULT GetData(QORUnicodeString& code, QORUnicodeString& statusText,
                                QORUnicodeString& content) const&;
  /// The same from a record about to go: its texts move out instead of being copied.
  [[nodiscard]] HRESULT GetData(QORUnicodeString& code, QORUnicodeString& statusText,
                                QORUnicodeString& content) &&;
  /// Whether Initialize stored an answer.
  bool IsInitialized() const { return m_initialized; }

 private:
  bool m_initialized = false;
  QORUnicodeString m_code;
  QORUnicodeString m_statusText;
  QORUnicodeString m_content;
};

// QOREHvkWebManager: executes REST requests against the PLM server of the platform's
// connection "PLM1", or replays them from the simulator file.
//
// Owns its connection cache for its whole life. Calls on one object must not overlap.
#pragma once

#include "QORAHvkWebManager.h"
#include "QOROmxOHMap.h"

class QORHttpClient;

class QOREHvkWebManager : public QORAHvkWebManager {
 public:
  QOREHvkWebManager();
  ~QOREHvkWebManager() override;

  QORMetaClass* GetMetaClass() const override;
  const char* GetTypeName() const override;
  int IsAKindOf(const char* name) const override;

  [[nodiscard]] HRESULT ExecuteRequest(const QORHvkWebResource& request,
                                       QORHvkWebResponse& response) override;
  [[nodiscard]] HRESULT ReservedOperation1() override;
  [[nodiscard]] HRESULT ReservedOperation2() override;
  [[nodiscard]] HRESULT ReservedOperation3() override;

 private:
  [[nodiscard]] HRESULT m_RetrieveConnectionInfo(bool withCSRF);
  [[nodiscard]] HRESULT m_ReadConnectionParameters(QORUnicodeString (&values)[5]);
  [[nodiscard]] HRESULT m_AddConnectionHeaders(bool withCSRF, QOROmxOHMap& headers, QOROmxOHMap& sent);
  [[nodiscard]] HRESULT m_FetchCsrfToken(const QORUnicodeString& serverUrl);
  [[nodiscard]] HRESULT m_StoreCsrfToken(const QORUnicodeString& body);
  [[nodiscard]] HRESULT m_ReplayFromSimulatorFile(const QORHvkWebResource& request,
                                                  QORHvkWebResponse& response);

  QOROmxOHMap m_omxConnectionInfo;
};

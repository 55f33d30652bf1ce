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

  HRESULT ExecuteRequest(const QORHvkWebResource& request, QORHvkWebResponse& response) override;
  HRESULT ReservedOperation1() override;
  HRESULT ReservedOperation2() override;
  HRESULT ReservedOperation3() override;

 private:
  HRESULT m_RetrieveConnectionInfo(bool withCSRF);
  HRESULT m_ReadConnectionParameters(QORUnicodeString (&values)[5]);
  HRESULT m_FetchCsrfToken(const QORUnicodeString& serverUrl);
  HRESULT m_ReplayFromSimulatorFile(const QORHvkWebResource& request, QORHvkWebResponse& response);

  QOROmxOHMap m_omxConnectionInfo;
};

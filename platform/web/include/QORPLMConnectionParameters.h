/// \class QORPLMConnectionParameters
/// QORPLMConnectionParameters: the parameters of one connection, read by key.
#pragma once

#include "QORBaseUnknown.h"
#include "QOROmxOHMap.h"
#include "QORPlatformExport.h"
#include "QORResult.h"
#include "QORUnicodeString.h"

class QOR_PLATFORM_API QORPLMConnectionParameters : public QORBaseUnknown {
 public:
  /// Parameters holding a copy of `values`.
  explicit QORPLMConnectionParameters(const QOROmxOHMap& values) : m_values(values) {}
  /// E_FAIL when the parameter is not set.
  [[nodiscard]] HRESULT GetParameterValue(const QORUnicodeString& key, QORUnicodeString& value) const;

 private:
  QOROmxOHMap m_values;
};

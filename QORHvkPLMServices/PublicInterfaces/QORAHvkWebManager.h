/// \class QORAHvkWebManager
/// QORAHvkWebManager: the adapter base of web-manager implementations.
#pragma once

#include "QORIHvkWebManager.h"

class QORHVK_PLMSERVICES_API QORAHvkWebManager : public QORIHvkWebManager {
 public:
  QORAHvkWebManager();
  ~QORAHvkWebManager() override;
};

// Identities of the sibling library's interfaces.
#include "QORAHvkWebManager.h"
#include "QORIHvkModelVersionService.h"
#include "QORIHvkWebManager.h"

// Const, so visible outside this source file only through the header's extern declaration.
const IID IID_QORIHvkWebManager = {
    0x5d1c2a70, 0x4b1e, 0x4c8a, {0x9a, 0x51, 0x3e, 0x0f, 0x62, 0x1b, 0x7c, 0x01}};
// Differs from the id above only in its last byte, 0x02 against 0x01.
const IID IID_QORIHvkModelVersionService = {
    0x5d1c2a70, 0x4b1e, 0x4c8a, {0x9a, 0x51, 0x3e, 0x0f, 0x62, 0x1b, 0x7c, 0x02}};

namespace {
constexpr const char* kFramework = "QORHvkPLMServices";
}

QORMetaClass* QORIHvkWebManager::MetaObject() {
  // Made on the first call and kept until the process ends, so callers share one object and must
  // not delete it.
  static QORMetaClass meta("QORIHvkWebManager", QORBaseUnknown::MetaObject(),
                           &IID_QORIHvkWebManager, kFramework, 0);
  return &meta;
}

QORMetaClass* QORIHvkModelVersionService::MetaObject() {
  static QORMetaClass meta("QORIHvkModelVersionService", QORBaseUnknown::MetaObject(),
                           &IID_QORIHvkModelVersionService, kFramework, 0);
  return &meta;
}

QORAHvkWebManager::QORAHvkWebManager() = default;
QORAHvkWebManager::~QORAHvkWebManager() = default;

QORIHvkModelVersionService::QORIHvkModelVersionService() = default;
// Defining the destructor here, out of line, anchors the class's vtable in this library.
QORIHvkModelVersionService::~QORIHvkModelVersionService() = default;

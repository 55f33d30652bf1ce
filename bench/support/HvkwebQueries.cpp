#include "HvkwebQueries.h"

#include "QOROmxBaseVector.h"
#include "QOROmxSR.h"
#include "QORPLMID.h"
#include "QORPLMObjectFactory.h"

namespace qorbench {

bool AskAsHvkwebDoes(QORIHvkModelVersionService& service, const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    const QOROmxSR<QORBaseUnknown> reference = QORPLMObjectFactory::MakeReference(QORUnicodeString(id));
    QORBaseUnknown* const object = reference.get();
    QOROmxArray<QORPLMID> versions;
    bool first = false;
    QOROmxBaseVector objects;
    (void)objects._Append(object);
    QOROmxArray<QORPLMID> firstVersions;
    if (FAILED(service.GetAllVersions(object, versions)) || FAILED(service.IsFirstVersion(object, first)) ||
        FAILED(service.GetFirstVersions(objects, firstVersions)))
      return false;
  }
  QOROmxArray<QORPLMID> firstVersions;
  return SUCCEEDED(service.GetAllFirstVersions(firstVersions));
}

}  // namespace qorbench

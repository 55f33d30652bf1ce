/// \class QORIHvkModelVersionService
/// QORIHvkModelVersionService: version graphs of PLM objects, fetched from the server and
/// kept in an in-memory version table that its queries answer from.
///
/// One service belongs to one thread at a time: two threads calling one service at once may
/// crash the process, while threads that each have their own service run side by side. The
/// operations report every failure, running out of memory included, as a result code.
#pragma once

#include "QORBaseUnknown.h"
#include "QORHvkPLMServicesExport.h"
#include "QORMetaClass.h"
#include "QOROmxArray.h"
#include "QOROmxBaseVector.h"
#include "QORPLMID.h"
#include "QORUnicodeString.h"

extern QORHVK_PLMSERVICES_API const IID IID_QORIHvkModelVersionService;

class QORHVK_PLMSERVICES_API QORIHvkModelVersionService : public QORBaseUnknown {
 public:
  /// The interface's identifier.
  static const IID& ClassId() { return IID_QORIHvkModelVersionService; }
  /// The interface's meta-class.
  static QORMetaClass* MetaObject();

  QORIHvkModelVersionService();
  ~QORIHvkModelVersionService() override;

  /// Requests the version graphs of the physical ids and adds their versions to the table.
  [[nodiscard]] virtual HRESULT PopulateModelVersionInfo(
      const QOROmxArray<QORUnicodeString>& physicalIds) = 0;
  /// As above, for PLM objects (references, occurrences, instances).
  [[nodiscard]] virtual HRESULT PopulateModelVersionInfo(const QOROmxBaseVector& objects) = 0;
  /// Appends every stored version without ancestor.
  [[nodiscard]] virtual HRESULT GetAllFirstVersions(QOROmxArray<QORPLMID>& out) = 0;
  /// Appends, for each object, the first version of its graph.
  [[nodiscard]] virtual HRESULT GetFirstVersions(const QOROmxBaseVector& objects,
                                                 QOROmxArray<QORPLMID>& out) = 0;
  /// Whether the object's version has no ancestor.
  [[nodiscard]] virtual HRESULT IsFirstVersion(QORBaseUnknown* const& object, bool& isFirst) = 0;
  /// Removes every row of the version table.
  [[nodiscard]] virtual HRESULT ClearAllModelVersionServiceData() = 0;
  /// Appends every version of the graph that holds the version `iusPhysicalID`.
  [[nodiscard]] virtual HRESULT GetAllVersions(QORUnicodeString iusPhysicalID,
                                               QOROmxArray<QORPLMID>& out) = 0;
  /// As above, for an object.
  [[nodiscard]] virtual HRESULT GetAllVersions(QORBaseUnknown* const& object,
                                               QOROmxArray<QORPLMID>& out) = 0;
};

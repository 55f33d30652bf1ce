// QOREHvkModelVersionService: fetches version graphs from the PLM server, keeps them in
// its version table (columns id, ancestorPLMID, semantic, GraphID; keyed on id) and
// answers version queries from it.
//
// Each service owns its table until it is cleared or the service goes. One service belongs
// to one thread at a time: it takes no lock, so two threads calling one service at once
// break its table and may crash the process. Threads that each have a service of their own
// run side by side; each then also has its own web manager. No exception leaves an operation:
// one that runs out of memory fails with its failed step's code, and the rows stored before
// stay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "QORIHvkModelVersionService.h"
#include "QORIOmxFlatTable.h"
#include "QOROmbLifeCycleRootsBag.h"
#include "QOROmxKeyString.h"
#include "QOROmxSR.h"
#include "QOROmxStructDescriptionBuilder.h"
#include "QORPLMID.h"
#include "QORSmallVector.h"

class QORHvkWebResource;

// A failure that the service traces; the table of them is in the source file.
struct QORHvkVersionFailure;

class QOREHvkModelVersionService : public QORIHvkModelVersionService {
 public:
  QOREHvkModelVersionService();
  ~QOREHvkModelVersionService() override;

  QORMetaClass* GetMetaClass() const override;
  const char* GetTypeName() const override;
  int IsAKindOf(const char* name) const override;

  [[nodiscard]] HRESULT PopulateModelVersionInfo(
      const QOROmxArray<QORUnicodeString>& physicalIds) override;
  [[nodiscard]] HRESULT PopulateModelVersionInfo(const QOROmxBaseVector& objects) override;
  [[nodiscard]] HRESULT GetAllFirstVersions(QOROmxArray<QORPLMID>& out) override;
  [[nodiscard]] HRESULT GetFirstVersions(const QOROmxBaseVector& objects,
                                         QOROmxArray<QORPLMID>& out) override;
  [[nodiscard]] HRESULT IsFirstVersion(QORBaseUnknown* const& object, bool& isFirst) override;
  [[nodiscard]] HRESULT ClearAllModelVersionServiceData() override;
  [[nodiscard]] HRESULT GetAllVersions(QORUnicodeString iusPhysicalID,
                                       QOROmxArray<QORPLMID>& out) override;
  [[nodiscard]] HRESULT GetAllVersions(QORBaseUnknown* const& object,
                                       QOROmxArray<QORPLMID>& out) override;

 private:
  // Identifier conversion.
  [[nodiscard]] HRESULT m_ConvertListofAllObjectsToPLMID(
      const QOROmxBaseVector& objects, QOROmxArray<QORUnicodeString>& olistArrayPlmIdString);
  // Physical ids that the table or the caller holds; a graph's few fit inside.
  using IdViews = QORSmallVector<std::string_view, 8>;
  [[nodiscard]] HRESULT m_ConvertListofPlmIdStringToPLMID(const IdViews& physicalIds,
                                                          QOROmxArray<QORPLMID>& out);

  // Population.
  [[nodiscard]] HRESULT m_PopulateAllObjectFromWeb(
      const QOROmxArray<QORUnicodeString>& physicalIds);
  [[nodiscard]] HRESULT m_MakeVersionGraphRequest(const QOROmxArray<QORUnicodeString>& physicalIds,
                                                  QORHvkWebResource& request);
  QORUnicodeString m_BuildVersionGraphRequestBody(const QOROmxArray<QORUnicodeString>& physicalIds);
  [[nodiscard]] HRESULT m_ParseVersionGraphResponse(QORUnicodeString body);
  // The table's columns, in the order of its description.
  enum Column : std::size_t {
    kColumnId,
    kColumnAncestorPLMID,
    kColumnSemantic,
    kColumnGraphID,
    kColumnCount
  };
  struct AnswerWalk;
  [[nodiscard]] HRESULT m_AddGraphRows(AnswerWalk& walk);
  [[nodiscard]] HRESULT m_AddVersionRow(AnswerWalk& walk);
  [[nodiscard]] HRESULT m_ReadAncestorCells(AnswerWalk& walk);
  bool m_IsIdInVersionTable(std::string_view physicalId);
  // The same for an id whose QORIOmxFlatTable::KeyHash the caller made already.
  bool m_IsIdInVersionTable(std::string_view physicalId, uint32_t hash);

  // Queries. A step that the queries share traces the row its caller names.
  [[nodiscard]] HRESULT m_TestTable(const QORHvkVersionFailure& empty) const;
  [[nodiscard]] HRESULT m_CollectIds(const QOROmxKeyString& column, std::string_view value,
                                     IdViews& ids, const QORHvkVersionFailure& notWalked,
                                     const QORHvkVersionFailure& emptyStoredId);
  // The text of `column` in the row of `physicalId`, as it lies in the table; valid until the
  // rows are removed.
  [[nodiscard]] HRESULT m_ReadCell(std::string_view physicalId, const QOROmxKeyString& column,
                                   std::string_view& text) const;

  QOROmxKeyString m_keyId;
  QOROmxKeyString m_keyAncestorPLMID;
  QOROmxKeyString m_keySemantic;
  QOROmxKeyString m_keyGraphID;
  QOROmxStructDescriptionBuilder m_descriptionBuilder;
  QOROmxSR<QORIOmxFlatTable> m_omxFlatTable;
  QOROmbLifeCycleRootsBag m_lifeCycleRootsBag;
};

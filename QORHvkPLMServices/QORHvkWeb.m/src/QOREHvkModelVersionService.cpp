#include "QOREHvkModelVersionService.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "QORESCTraceServices.h"
#include "QORHvkWebModule.h"
#include "QORHvkWireFormat.h"
#include "QORIHvkWebManager.h"
#include "QORJsonEscape.h"
#include "QORMetaClass.h"
#include "QOROmxOHMap.h"
#include "QORPLMNavigation.h"
#include "QORTextHash.h"

namespace {

const char* const kSourceFile = "QORHvkPLMServices/QORHvkWeb.m/src/QOREHvkModelVersionService";

void Trace(const char* condition, int line, const char* function) {
  QORESCTraceServices::DumpUnexpectedError("", condition, line, function, kSourceFile);
}
#define QOR_TRACE(condition, function) Trace(condition, __LINE__, function)

const char* const kFnClear = "QOREHvkModelVersionService::ClearAllModelVersionServiceData";
const char* const kFnConvertObjects = "QOREHvkModelVersionService::m_ConvertListofAllObjectsToPLMID";
const char* const kFnPopulate = "QOREHvkModelVersionService::PopulateModelVersionInfo";
const char* const kFnPopulateFromWeb = "QOREHvkModelVersionService::m_PopulateAllObjectFromWeb";
const char* const kFnGetAllFirstVersions = "QOREHvkModelVersionService::GetAllFirstVersions";
const char* const kFnGetFirstVersions = "QOREHvkModelVersionService::GetFirstVersions";
const char* const kFnIsFirstVersion = "QOREHvkModelVersionService::IsFirstVersion";
const char* const kFnGetAllVersions = "QOREHvkModelVersionService::GetAllVersions";

const char* const kTraceFailed = "(((HRESULT)(hr)) < 0)";
const char* const kTraceTableTest = "!m_omxFlatTable || 0 >= m_omxFlatTable->GetSize()";
const char* const kTraceObjectsConverted = "(((HRESULT)(hr)) < 0) || (0 >= listArrayofPlmId.Size())";

constexpr std::string_view kFirstVersionMark = "NA";

constexpr std::string_view kBodyOpening = "{ \"graphRequests\":[";
constexpr std::string_view kItemStart = "{\"id\": \"";
constexpr std::string_view kItemEnd = "\"}";
constexpr std::string_view kBodyClosing = "] }";
// The room an item takes for the usual physical id of 32 hex digits, comma included.
constexpr std::size_t kUsualItemBytes = kItemStart.size() + 32 + kItemEnd.size() + 1;

// A value that views `text`, for a lookup: the text is not copied.
QOROmxAny Borrowing(std::string_view text) {
  QOROmxAny value;
  value.BorrowText(text);
  return value;
}

// The text of a table cell as it lies in the row; empty for a missing cell or one that is
// no string.
std::string_view TextOf(const QOROmxAny* cell) {
  std::string_view text;
  if (cell == nullptr || !cell->GetStringView(text)) return {};
  return text;
}

// The ids appended to a request so far: open addressing over positions in the id list, so
// remembering an id costs no allocation of its own; a slot keeps the id's hash, so a probe
// reads another id only when the hashes agree.
class AppendedIds {
 public:
  explicit AppendedIds(const QOROmxArray<QORUnicodeString>& ids)
      : m_ids(ids), m_slots(std::bit_ceil(2 * static_cast<std::size_t>(ids.Size()) + 2)) {}

  // False when the id at `position` (from 1) was appended already; else remembers it.
  bool Insert(int position) {
    const std::string_view id = m_ids.GetR(position).View();
    const uint32_t hash = QORHashText(id);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = m_slots[i];
      if (slot.position == kEmpty) {
        slot = Slot{hash, position};
        return true;
      }
      if (slot.hash == hash && m_ids.GetR(slot.position).View() == id) return false;
    }
  }

 private:
  static constexpr int kEmpty = 0;
  // Eight bytes a slot: a large request's slots stay in the caches.
  struct Slot {
    uint32_t hash = 0;
    int position = kEmpty;
  };
  const QOROmxArray<QORUnicodeString>& m_ids;
  std::vector<Slot> m_slots;
};

}  // namespace

QOREHvkModelVersionService::QOREHvkModelVersionService()
    : m_keyId("id"),
      m_keyAncestorPLMID("ancestorPLMID"),
      m_keySemantic("semantic"),
      m_keyGraphID("GraphID"),
      m_descriptionBuilder(QOROmxKeyString(), QOROmxKeyString(), nullptr) {
  (void)m_lifeCycleRootsBag.RemoveAll();
  for (const QOROmxKeyString* key : {&m_keyId, &m_keyAncestorPLMID, &m_keySemantic, &m_keyGraphID}) {
    (void)m_descriptionBuilder.AddAttribute(QOROmxStructDescriptionAttributeBuilder(
        *key, QOROmxCollectionType_None, QOROmxKind_String));
  }
  const QOROmxSR<QOROmxStructDescription> description = m_descriptionBuilder.BuildDescription();
  m_omxFlatTable = QORIOmxFlatTable::Create(description.get(), m_keyId, 0);
}

QOREHvkModelVersionService::~QOREHvkModelVersionService() {
  (void)m_lifeCycleRootsBag.RemoveAll();
  (void)ClearAllModelVersionServiceData();
}

QORMetaClass* QOREHvkModelVersionService::GetMetaClass() const {
  return QORHvkWebMetaClassOfModelVersionService();
}

const char* QOREHvkModelVersionService::GetTypeName() const { return GetMetaClass()->GetTypeName(); }

int QOREHvkModelVersionService::IsAKindOf(const char* name) const {
  return GetMetaClass()->IsAKindOf(name);
}

HRESULT QOREHvkModelVersionService::ClearAllModelVersionServiceData() {
  if (!m_omxFlatTable) {
    QOR_TRACE("!m_omxFlatTable", kFnClear);
    return E_FAIL;
  }
  (void)m_omxFlatTable->RemoveAllRows();
  // The last row read keeps the texts of the rows just removed.
  m_rowRead.Clear();
  return S_OK;
}

bool QOREHvkModelVersionService::m_IsIdInVersionTable(const QORUnicodeString& physicalId) {
  return m_IsIdInVersionTable(physicalId.View());
}

bool QOREHvkModelVersionService::m_IsIdInVersionTable(std::string_view physicalId) {
  if (physicalId.empty() || !m_omxFlatTable) return false;
  QORIOmxFlatTable::RowIterator rows = m_omxFlatTable->FindRowsByValue(m_keyId, Borrowing(physicalId));
  while (const QOROmxKeyValueBlock* row = rows.nextItem()) {
    // A cell that cannot be read counts as empty, which no id equals.
    if (TextOf(row->Find(m_keyId.View())) == physicalId) return true;
  }
  return false;
}

// ---- Identifier conversion ----

HRESULT QOREHvkModelVersionService::m_ConvertListofAllObjectsToPLMID(
    const QOROmxBaseVector& objects, QOROmxArray<QORUnicodeString>& olistArrayPlmIdString) {
  const int sizeListAdpID = objects.Size();
  if (sizeListAdpID <= 0) return E_INVALIDARG;
  for (int i = 0; i < sizeListAdpID; ++i) {
    QORUnicodeString usPlmId;
    if (FAILED(m_ConvertObjectToPhysicalId(objects._GetItem(i), usPlmId))) return E_FAIL;
    (void)olistArrayPlmIdString.Append(usPlmId);
  }
  if (sizeListAdpID != olistArrayPlmIdString.Size()) {
    QOR_TRACE("sizeListAdpID != olistArrayPlmIdString.Size()", kFnConvertObjects);
    return E_FAIL;
  }
  return S_OK;
}

HRESULT QOREHvkModelVersionService::m_ConvertObjectToPhysicalId(QORBaseUnknown* item,
                                                                QORUnicodeString& usPlmId) {
  const QOROmxSR<QORBaseUnknown> srUnkObject(item);
  if (!srUnkObject) {
    QOR_TRACE("!srUnkObject", kFnConvertObjects);
    return E_FAIL;
  }

  // The physical id always comes from a reference: the item itself, or where it leads.
  QOROmxSR<QORIPLMNavReference> reference;
  (void)srUnkObject->QueryInterface(QORIPLMNavReference::ClassId(), reference.put_void());
  if (!reference) {
    QOROmxSR<QORIPLMNavOccurrence> occurrence;
    QOROmxSR<QORIPLMNavInstance> instance;
    (void)srUnkObject->QueryInterface(QORIPLMNavOccurrence::ClassId(), occurrence.put_void());
    (void)srUnkObject->QueryInterface(QORIPLMNavInstance::ClassId(), instance.put_void());
    if (occurrence) {
      (void)occurrence->GetReference(reference.put());
    } else if (instance) {
      (void)instance->GetReferenceInstanceOf(reference.put());
    }
  }

  QOROmxSR<QORIPLMComponent> qiPLMCompo;
  if (reference) (void)reference->QueryInterface(QORIPLMComponent::ClassId(), qiPLMCompo.put_void());
  if (!qiPLMCompo) {
    QOR_TRACE("!qiPLMCompo", kFnConvertObjects);
    return E_FAIL;
  }

  QOROmxSR<QORIAdpPLMIdentificator> srAdpID;
  HRESULT hr = qiPLMCompo->GetAdpIdentificator(srAdpID.put());
  if (FAILED(hr) || !srAdpID) {
    QOR_TRACE("(((HRESULT)(hr)) < 0) || !srAdpID", kFnConvertObjects);
    return E_FAIL;
  }

  QORPLMID plmId;
  hr = QORPLMID::GetPLMIDFromAdpIdentificator(srAdpID.get(), plmId);
  if (FAILED(hr)) {
    QOR_TRACE(kTraceFailed, kFnConvertObjects);
    return E_FAIL;
  }

  usPlmId = plmId.GetPhysicalId().ToString();
  if (usPlmId.IsEmpty()) {
    QOR_TRACE("usPlmId.IsEmpty()", kFnConvertObjects);
    return E_FAIL;
  }
  return S_OK;
}

HRESULT QOREHvkModelVersionService::m_ConvertListofPlmIdStringToPLMID(const IdViews& physicalIds,
                                                                      QOROmxArray<QORPLMID>& out) {
  const std::size_t n = physicalIds.size();
  if (n == 0) return E_INVALIDARG;
  // A list that grows call after call keeps growing by doubling.
  if (out.Size() == 0) out.Reserve(static_cast<int>(n));
  for (std::size_t i = 0; i < n; ++i) {
    QORPLMID_Any physicalId;
    if (FAILED(physicalId.FromString(physicalIds[i]))) return E_FAIL;
    (void)out.Append(QORAdpQueryPLMIDByPhysicalId(std::move(physicalId)));
  }
  return S_OK;
}

// ---- Population ----

HRESULT QOREHvkModelVersionService::PopulateModelVersionInfo(
    const QOROmxArray<QORUnicodeString>& physicalIds) {
  if (physicalIds.Size() <= 0) return E_INVALIDARG;
  return m_PopulateAllObjectFromWeb(physicalIds);
}

HRESULT QOREHvkModelVersionService::PopulateModelVersionInfo(const QOROmxBaseVector& objects) {
  if (objects.Size() <= 0) return E_INVALIDARG;
  QOROmxArray<QORUnicodeString> listArrayofPlmId;
  const HRESULT hr = m_ConvertListofAllObjectsToPLMID(objects, listArrayofPlmId);
  if (FAILED(hr) || 0 >= listArrayofPlmId.Size()) {
    QOR_TRACE(kTraceObjectsConverted, kFnPopulate);
    return E_FAIL;
  }
  QORIHvkModelVersionService* self = this;
  return self->PopulateModelVersionInfo(listArrayofPlmId);
}

QORUnicodeString QOREHvkModelVersionService::m_BuildVersionGraphRequestBody(
    const QOROmxArray<QORUnicodeString>& physicalIds) {
  const int count = physicalIds.Size();
  QORUnicodeString body;
  body.Reserve(kBodyOpening.size() + static_cast<std::size_t>(count) * kUsualItemBytes + kBodyClosing.size());
  body.Append(kBodyOpening);
  AppendedIds appended(physicalIds);
  bool first = true;
  for (int i = 1; i <= count; ++i) {
    const QORUnicodeString& id = physicalIds.GetR(i);
    if (m_IsIdInVersionTable(id)) continue;
    if (!appended.Insert(i)) continue;
    if (!first) body.Append(std::string_view(","));
    first = false;
    body.Append(kItemStart);
    // Escaped, so no id can change the request.
    qor::json::AppendEscaped(id.View(), [&body](std::string_view piece) { body.Append(piece); });
    body.Append(kItemEnd);
  }
  body.Append(kBodyClosing);
  return body;
}

HRESULT QOREHvkModelVersionService::m_PopulateAllObjectFromWeb(
    const QOROmxArray<QORUnicodeString>& physicalIds) {
  if (physicalIds.Size() <= 0) return E_INVALIDARG;
  QORUnicodeString body = m_BuildVersionGraphRequestBody(physicalIds);

  QOROmxOHMap headers;
  (void)headers.InsertItem("Accept", "application/json", 0, 0);
  (void)headers.InsertItem("Content-Type", "application/json", 0, 0);
  QORHvkWebResource request;
  HRESULT hr = request.Initialize(qorwire::kVersionGraphRequestPath, std::move(body), headers, true);
  if (FAILED(hr)) {
    QOR_TRACE(kTraceFailed, kFnPopulateFromWeb);
    return E_FAIL;
  }

  const auto srWebManager = QOROmxSR<QORIHvkWebManager>::Adopt(QORIHvkWebManager::Get());
  if (!srWebManager) {
    QOR_TRACE("!srWebManager", kFnPopulateFromWeb);
    return E_FAIL;
  }
  QORHvkWebResponse response;
  hr = srWebManager->ExecuteRequest(request, response);
  if (FAILED(hr)) {
    QOR_TRACE(kTraceFailed, kFnPopulateFromWeb);
    return E_FAIL;
  }

  QORUnicodeString usCode;
  QORUnicodeString usStatusText;
  QORUnicodeString usJsonOutputContent;
  hr = std::move(response).GetData(usCode, usStatusText, usJsonOutputContent);
  if (FAILED(hr) || 2 != usCode.Compare("200") || usJsonOutputContent.IsEmpty()) {
    QOR_TRACE(
        "((((HRESULT)(hr)) < 0) || 2 != usCode.Compare(\"200\") || usJsonOutputContent.IsEmpty())",
        kFnPopulateFromWeb);
    return E_FAIL;
  }

  hr = m_ParseVersionGraphResponse(std::move(usJsonOutputContent));
  if (FAILED(hr)) {
    QOR_TRACE(kTraceFailed, kFnPopulateFromWeb);
    return E_FAIL;
  }
  return S_OK;
}

// The values one walk over an answer reuses from graph to graph and from version to version:
// a value that views the same document is refilled without reference counting, and the
// row keeps its cells.
struct QOREHvkModelVersionService::AnswerWalk {
  QOROmxAny graph, item, vid, versions, version, id, ancestors, firstAncestor, ancestorId, semantic;
  QORUnicodeString physicalId;
  QOROmxKeyValueBlock row;
  const QOROmxAny firstVersionMark{kFirstVersionMark};
};

HRESULT QOREHvkModelVersionService::m_ParseVersionGraphResponse(QORUnicodeString body) {
  QOROmxAny root;
  // The document keeps its own copies of the texts: the body can go once parsed.
  if (FAILED(QOROmxJson::parse(QOROmxUTF8String(std::move(body)), root))) return E_FAIL;
  QOROmxAny graphs;
  if (FAILED(root.MapGetValue("graphs", graphs))) return E_FAIL;

  AnswerWalk walk;
  const int graphCount = graphs.Size();
  for (int g = 1; g <= graphCount; ++g) {
    (void)graphs.ArrayGetValue(g, walk.graph);
    if (FAILED(walk.graph.MapGetValue("item", walk.item))) return E_FAIL;
    if (FAILED(walk.item.MapGetValue("vid", walk.vid))) return E_FAIL;
    if (FAILED(walk.graph.MapGetValue("versions", walk.versions))) return E_FAIL;
    // Every version of the graph has its "vid"; the row keeps the cell from version to version.
    if (FAILED(walk.row.SetValue(m_keyGraphID, walk.vid))) return E_FAIL;
    const int versionCount = walk.versions.Size();
    for (int v = 1; v <= versionCount; ++v) {
      (void)walk.versions.ArrayGetValue(v, walk.version);
      QOR_RETURN_IF_FAILED(m_AddVersionRow(walk));
    }
  }
  return S_OK;
}

// Adds the row of the walk's version, unless its id is already stored. The cells view the
// answer's document; the table keeps their texts.
HRESULT QOREHvkModelVersionService::m_AddVersionRow(AnswerWalk& walk) {
  if (FAILED(walk.version.MapGetValue("id", walk.id))) return E_FAIL;
  QOROmxKeyValueBlock& row = walk.row;
  // A string id is tested as it lies in the document; another value by its text.
  std::string_view physicalId;
  if (!walk.id.GetStringView(physicalId)) {
    walk.physicalId = static_cast<QORUnicodeString>(walk.id);
    physicalId = walk.physicalId.View();
  }
  if (m_IsIdInVersionTable(physicalId)) return S_OK;
  if (FAILED(row.SetValue(m_keyId, walk.id))) return E_FAIL;

  if (FAILED(walk.version.MapGetValue("ancestors", walk.ancestors))) {
    if (FAILED(row.SetValue(m_keyAncestorPLMID, walk.firstVersionMark))) return E_FAIL;
    if (FAILED(row.SetValue(m_keySemantic, walk.firstVersionMark))) return E_FAIL;
  } else {
    // An empty "ancestors" gives an unset element, whose members are then missing.
    (void)walk.ancestors.ArrayGetValue(1, walk.firstAncestor);
    if (FAILED(walk.firstAncestor.MapGetValue("id", walk.ancestorId))) return E_FAIL;
    if (FAILED(walk.firstAncestor.MapGetValue("semantic", walk.semantic))) return E_FAIL;
    if (FAILED(row.SetValue(m_keyAncestorPLMID, walk.ancestorId))) return E_FAIL;
    if (FAILED(row.SetValue(m_keySemantic, walk.semantic))) return E_FAIL;
  }
  // A service whose table could not be made refuses every row instead of ending the process.
  if (!m_omxFlatTable || FAILED(m_omxFlatTable->AddRow(row))) return E_FAIL;
  return S_OK;
}

// ---- Queries ----

bool QOREHvkModelVersionService::m_PassesTableTest(const char* function) const {
  if (m_omxFlatTable && 0 < m_omxFlatTable->GetSize()) return true;
  QOR_TRACE(kTraceTableTest, function);
  return false;
}

HRESULT QOREHvkModelVersionService::m_ConvertSingleObject(QORBaseUnknown* object,
                                                          QORUnicodeString& physicalId,
                                                          const char* function) {
  // What the list conversion does for a list of this one object, without making the list.
  const HRESULT hr = m_ConvertObjectToPhysicalId(object, physicalId);
  if (FAILED(hr)) {
    QOR_TRACE("(((HRESULT)(hr)) < 0) || (1 != listArrayPlmIdString.Size())", function);
    return E_FAIL;
  }
  if (physicalId.IsEmpty()) {
    QOR_TRACE("uPLMID.IsEmpty()", function);
    return E_FAIL;
  }
  return S_OK;
}

HRESULT QOREHvkModelVersionService::m_CollectIds(const QOROmxKeyString& column,
                                                 std::string_view value, IdViews& ids,
                                                 const char* function) {
  QORIOmxFlatTable::RowIterator rows = m_omxFlatTable->FindRowsByValue(column, Borrowing(value));
  while (const QOROmxKeyValueBlock* row = rows.nextItem()) {
    const std::string_view rootPLMID = TextOf(row->Find(m_keyId.View()));
    if (rootPLMID.empty()) {
      QOR_TRACE("rootPLMID.IsEmpty()", function);
      return E_FAIL;
    }
    // The walk's rows view the table's texts, which stay put while the query runs.
    ids.push_back(rootPLMID);
  }
  return S_OK;
}

HRESULT QOREHvkModelVersionService::m_ReadCell(std::string_view physicalId,
                                               const QOROmxKeyString& column,
                                               std::string_view& text) const {
  QOROmxKeyValueBlock& row = m_rowRead;
  const HRESULT hr = m_omxFlatTable->GetRowByKey(Borrowing(physicalId), row);
  if (FAILED(hr)) return hr;
  text = TextOf(row.Find(column.View()));
  return S_OK;
}

HRESULT QOREHvkModelVersionService::GetAllFirstVersions(QOROmxArray<QORPLMID>& out) {
  if (!m_PassesTableTest(kFnGetAllFirstVersions)) return E_FAIL;
  IdViews ids;
  QOR_RETURN_IF_FAILED(m_CollectIds(m_keyAncestorPLMID, kFirstVersionMark, ids, kFnGetAllFirstVersions));
  return m_ConvertListofPlmIdStringToPLMID(ids, out);
}

HRESULT QOREHvkModelVersionService::GetAllVersions(QORUnicodeString iusPhysicalID,
                                                   QOROmxArray<QORPLMID>& out) {
  if (iusPhysicalID.IsEmpty()) {
    QOR_TRACE("iusPhysicalID.IsEmpty()", kFnGetAllVersions);
    return E_INVALIDARG;
  }
  if (!m_omxFlatTable) {
    QOR_TRACE("!m_omxFlatTable", kFnGetAllVersions);
    return E_FAIL;
  }
  std::string_view graphId;
  QOR_RETURN_IF_FAILED(m_ReadCell(iusPhysicalID.View(), m_keyGraphID, graphId));
  if (graphId.empty()) return E_FAIL;
  IdViews ids;
  QOR_RETURN_IF_FAILED(m_CollectIds(m_keyGraphID, graphId, ids, kFnGetAllVersions));
  return m_ConvertListofPlmIdStringToPLMID(ids, out);
}

HRESULT QOREHvkModelVersionService::GetAllVersions(QORBaseUnknown* const& object,
                                                   QOROmxArray<QORPLMID>& out) {
  if (object == nullptr) return E_INVALIDARG;
  if (!m_PassesTableTest(kFnGetAllVersions)) return E_FAIL;
  QORUnicodeString physicalId;
  QOR_RETURN_IF_FAILED(m_ConvertSingleObject(object, physicalId, kFnGetAllVersions));
  QORIHvkModelVersionService* self = this;
  return self->GetAllVersions(QORUnicodeString(physicalId), out);
}

HRESULT QOREHvkModelVersionService::GetFirstVersions(const QOROmxBaseVector& objects,
                                                     QOROmxArray<QORPLMID>& out) {
  if (objects.Size() <= 0) return E_INVALIDARG;
  QOROmxArray<QORUnicodeString> listArrayofPlmId;
  const HRESULT hr = m_ConvertListofAllObjectsToPLMID(objects, listArrayofPlmId);
  if (FAILED(hr) || 0 >= listArrayofPlmId.Size()) {
    QOR_TRACE(kTraceObjectsConverted, kFnGetFirstVersions);
    return E_FAIL;
  }
  if (!m_PassesTableTest(kFnGetFirstVersions)) return E_FAIL;

  QOROmxArray<QORUnicodeString> graphIds;
  graphIds.Reserve(listArrayofPlmId.Size());
  for (int i = 1; i <= listArrayofPlmId.Size(); ++i) {
    std::string_view graphId;
    if (FAILED(m_ReadCell(listArrayofPlmId.GetR(i).View(), m_keyGraphID, graphId)) || graphId.empty())
      return E_FAIL;
    (void)graphIds.Append(QORUnicodeString(graphId));
  }
  IdViews views;
  for (int i = 1; i <= graphIds.Size(); ++i) views.push_back(graphIds.GetR(i).View());
  return m_ConvertListofPlmIdStringToPLMID(views, out);
}

HRESULT QOREHvkModelVersionService::IsFirstVersion(QORBaseUnknown* const& object, bool& isFirst) {
  isFirst = false;
  if (object == nullptr) return E_INVALIDARG;
  if (!m_PassesTableTest(kFnIsFirstVersion)) return E_FAIL;
  QORUnicodeString physicalId;
  QOR_RETURN_IF_FAILED(m_ConvertSingleObject(object, physicalId, kFnIsFirstVersion));
  std::string_view ancestor;
  QOR_RETURN_IF_FAILED(m_ReadCell(physicalId.View(), m_keyAncestorPLMID, ancestor));
  if (ancestor.empty()) return E_FAIL;
  isFirst = ancestor == kFirstVersionMark;
  return S_OK;
}

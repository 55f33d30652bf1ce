#include "QOREHvkModelVersionService.h"

#include <array>
#include <cstdint>
#include <forward_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "QORESCTraceServices.h"
#include "QORHvkWebModule.h"
#include "QORHvkRequestBody.h"
#include "QORHvkWebResource.h"
#include "QORHvkWireFormat.h"
#include "QORIAdpPLMIdentificator.h"
#include "QORIHvkWebManager.h"
#include "QORIOmxFlatTable.h"
#include "QORIPLMComponent.h"
#include "QORIPLMNavInstance.h"
#include "QORIPLMNavOccurrence.h"
#include "QORIPLMNavReference.h"
#include "QORMetaClass.h"
#include "QORNoThrow.h"
#include "QOROmxAny.h"
#include "QOROmxBorrowed.h"
#include "QOROmxJson.h"
#include "QOROmxKeyString.h"
#include "QOROmxOHMap.h"
#include "QOROmxSR.h"
#include "QOROmxStructDescription.h"
#include "QOROmxStructDescriptionAttributeBuilder.h"
#include "QOROmxUTF8String.h"
#include "QORPLMID.h"
#include "QORPLMID_Any.h"

namespace {

// What a trace names: the function it is traced for, and this file.
constexpr const char* kSourceFile = "QORHvkPLMServices/QORHvkWeb.m/src/QOREHvkModelVersionService";
constexpr const char* kFnClear = "QOREHvkModelVersionService::ClearAllModelVersionServiceData";
constexpr const char* kFnConvertObjects =
    "QOREHvkModelVersionService::m_ConvertListofAllObjectsToPLMID";
constexpr const char* kFnPopulate = "QOREHvkModelVersionService::PopulateModelVersionInfo";
constexpr const char* kFnPopulateFromWeb = "QOREHvkModelVersionService::m_PopulateAllObjectFromWeb";
constexpr const char* kFnGetAllFirstVersions = "QOREHvkModelVersionService::GetAllFirstVersions";
constexpr const char* kFnGetFirstVersions = "QOREHvkModelVersionService::GetFirstVersions";
constexpr const char* kFnIsFirstVersion = "QOREHvkModelVersionService::IsFirstVersion";
constexpr const char* kFnGetAllVersions = "QOREHvkModelVersionService::GetAllVersions";

// Condition texts that several failures share.
constexpr const char* kHrFailed = "(((HRESULT)(hr)) < 0)";
constexpr const char* kEmptyTable = "!m_omxFlatTable || 0 >= m_omxFlatTable->GetSize()";
constexpr const char* kObjectsNotConverted =
    "(((HRESULT)(hr)) < 0) || (0 >= listArrayofPlmId.Size())";
constexpr const char* kObjectNotConverted =
    "(((HRESULT)(hr)) < 0) || (1 != listArrayPlmIdString.Size())";
constexpr const char* kEmptyObjectId = "uPLMID.IsEmpty()";
constexpr const char* kEmptyStoredId = "rootPLMID.IsEmpty()";

}  // namespace

struct QORHvkVersionFailure {
  const char* condition;
  const char* function;
  HRESULT code = E_FAIL;
};

namespace {

using Failure = QORHvkVersionFailure;

// Every failure that the service traces: the condition and the function its trace names, and
// the code the function then returns.
constexpr Failure kClearWithoutTable{"!m_omxFlatTable", kFnClear};
// Conversion of objects to physical ids.
constexpr Failure kObjectCountDiffers{"sizeListAdpID != olistArrayPlmIdString.Size()",
                                      kFnConvertObjects};
constexpr Failure kNoObject{"!srUnkObject", kFnConvertObjects};
constexpr Failure kNoComponent{"!qiPLMCompo", kFnConvertObjects};
constexpr Failure kNoIdentificator{"(((HRESULT)(hr)) < 0) || !srAdpID", kFnConvertObjects};
constexpr Failure kNoPlmId{kHrFailed, kFnConvertObjects};
constexpr Failure kEmptyPhysicalId{"usPlmId.IsEmpty()", kFnConvertObjects};
// Population.
constexpr Failure kPopulateNotConverted{kObjectsNotConverted, kFnPopulate};
constexpr Failure kRequestNotMade{kHrFailed, kFnPopulateFromWeb};
constexpr Failure kNoWebManager{"!srWebManager", kFnPopulateFromWeb};
constexpr Failure kExchangeFailed{kHrFailed, kFnPopulateFromWeb};
constexpr Failure kAnswerRefused{
    "((((HRESULT)(hr)) < 0) || 2 != usCode.Compare(\"200\") || usJsonOutputContent.IsEmpty())",
    kFnPopulateFromWeb};
constexpr Failure kAnswerNotParsed{kHrFailed, kFnPopulateFromWeb};
// Queries.
constexpr Failure kAllFirstEmptyTable{kEmptyTable, kFnGetAllFirstVersions};
constexpr Failure kAllFirstNotWalked{kHrFailed, kFnGetAllFirstVersions};
constexpr Failure kAllFirstEmptyStoredId{kEmptyStoredId, kFnGetAllFirstVersions};
constexpr Failure kFirstVersionsNotConverted{kObjectsNotConverted, kFnGetFirstVersions};
constexpr Failure kFirstVersionsEmptyTable{kEmptyTable, kFnGetFirstVersions};
constexpr Failure kIsFirstEmptyTable{kEmptyTable, kFnIsFirstVersion};
constexpr Failure kIsFirstNotConverted{kObjectNotConverted, kFnIsFirstVersion};
constexpr Failure kIsFirstEmptyId{kEmptyObjectId, kFnIsFirstVersion};
constexpr Failure kAllVersionsNoId{"iusPhysicalID.IsEmpty()", kFnGetAllVersions, E_INVALIDARG};
constexpr Failure kAllVersionsWithoutTable{"!m_omxFlatTable", kFnGetAllVersions};
constexpr Failure kAllVersionsEmptyTable{kEmptyTable, kFnGetAllVersions};
constexpr Failure kAllVersionsNotConverted{kObjectNotConverted, kFnGetAllVersions};
constexpr Failure kAllVersionsEmptyId{kEmptyObjectId, kFnGetAllVersions};
constexpr Failure kAllVersionsNotWalked{kHrFailed, kFnGetAllVersions};
constexpr Failure kAllVersionsEmptyStoredId{kEmptyStoredId, kFnGetAllVersions};

// Every interface operation runs its body through QORNoThrow: an exception fails it with
// E_FAIL, the code of the step that failed. The steps whose failure has a trace of its own
// (converting objects, making the request, parsing the answer) run through it themselves,
// so that their caller traces them as it traces any failure of theirs.

// Traces `failure` with the line it is called from (both our compilers give the caller's
// line to a default argument), and gives back the failure's code.
[[nodiscard]] HRESULT TraceFailure(const Failure& failure, int line = __builtin_LINE()) {
  QORESCTraceServices::DumpUnexpectedError("", failure.condition, line, failure.function,
                                           kSourceFile);
  return failure.code;
}

constexpr std::string_view kFirstVersionMark = "NA";

// A value that views `text`, for a lookup: the text is not copied.
QOROmxAny Borrowing(std::string_view text) {
  QOROmxAny value;
  value.BorrowText(text);
  return value;
}

// What converting one object holds while its physical id is read: the references that the
// object could not lend, and the id's text when its identificator keeps none where it lies.
struct HeldForId {
  QOROmxSR<QORIPLMNavReference> reference;
  QOROmxSR<QORIPLMComponent> component;
  QOROmxSR<QORIAdpPLMIdentificator> identificator;
  QORUnicodeString text;

  bool HoldsNothing() const { return !reference && !component && !identificator && text.IsEmpty(); }
};

// The reference that gives `object` its physical id: the object itself, or where its
// occurrence or else its instance leads; empty when there is none.
QOROmxBorrowed<QORIPLMNavReference> ReferenceOf(QORBaseUnknown* object, HeldForId& held) {
  if (const auto self = QORBorrowInterface<QORIPLMNavReference>(object, held.reference))
    return QOROmxBorrowed<QORIPLMNavReference>(self.get());
  // A link that leads nowhere leaves the holder empty; the caller traces that. Where a link
  // leads is held: the occurrence or instance may hand out a reference made for the asking.
  QOROmxSR<QORIPLMNavOccurrence> heldOccurrence;
  QOROmxSR<QORIPLMNavInstance> heldInstance;
  if (const auto occurrence = QORBorrowInterface<QORIPLMNavOccurrence>(object, heldOccurrence)) {
    (void)occurrence->GetReference(held.reference.put());
  } else if (const auto instance = QORBorrowInterface<QORIPLMNavInstance>(object, heldInstance)) {
    (void)instance->GetReferenceInstanceOf(held.reference.put());
  }
  return QOROmxBorrowed<QORIPLMNavReference>(held.reference);
}

QOROmxBorrowed<QORIPLMComponent> ComponentOf(const QOROmxBorrowed<QORIPLMNavReference>& reference,
                                             HeldForId& held) {
  if (!reference) return {};
  return QORBorrowInterface<QORIPLMComponent>(reference.get(), held.component);
}

// The component's adapter identificator: lent when the component lends it, else given with a
// reference that `held` keeps. `hr` is the code of the call that answered.
QOROmxBorrowed<QORIAdpPLMIdentificator> IdentificatorOf(QORIPLMComponent& component,
                                                        HeldForId& held, HRESULT& hr) {
  QORIAdpPLMIdentificator* lent = nullptr;
  hr = component.LendAdpIdentificator(&lent);
  if (hr != E_NOTIMPL) return QOROmxBorrowed<QORIAdpPLMIdentificator>(lent);
  hr = component.GetAdpIdentificator(held.identificator.put());
  return QOROmxBorrowed<QORIAdpPLMIdentificator>(held.identificator);
}

// The physical id of `item`, which the caller holds for the call, as it lies in the object or
// in `held`: valid while both do. Traces the step that fails.
[[nodiscard]] HRESULT PhysicalIdOf(QORBaseUnknown* item, HeldForId& held,
                                   std::string_view& usPlmId) {
  if (item == nullptr) return TraceFailure(kNoObject);
  // The physical id always comes from a reference.
  const QOROmxBorrowed<QORIPLMNavReference> reference = ReferenceOf(item, held);
  const QOROmxBorrowed<QORIPLMComponent> qiPLMCompo = ComponentOf(reference, held);
  if (!qiPLMCompo) return TraceFailure(kNoComponent);

  HRESULT hr = S_OK;
  const QOROmxBorrowed<QORIAdpPLMIdentificator> srAdpID = IdentificatorOf(*qiPLMCompo.get(), held, hr);
  if (FAILED(hr) || !srAdpID) return TraceFailure(kNoIdentificator);
  if (FAILED(QORPLMID::ViewPhysicalIdOf(srAdpID.get(), held.text, usPlmId)))
    return TraceFailure(kNoPlmId);
  if (usPlmId.empty()) return TraceFailure(kEmptyPhysicalId);
  return S_OK;
}

// Converts the objects in order, giving `add` each one's physical id with what was held to read
// it; the first object that cannot be converted ends the walk, traced at its step.
template <class Add>
[[nodiscard]] HRESULT ConvertEach(const QOROmxBaseVector& objects, Add add) {
  for (int i = 0; i < objects.Size(); ++i) {
    HeldForId held;
    std::string_view usPlmId;
    if (FAILED(PhysicalIdOf(objects._GetItem(i), held, usPlmId))) return E_FAIL;
    add(usPlmId, held);
  }
  return S_OK;
}

// The physical ids of the objects, each where it lies in its object, or in `kept` for what an
// object could not lend; valid while the caller holds the objects and `kept` lives.
template <class Ids>
[[nodiscard]] HRESULT ConvertToIds(const QOROmxBaseVector& objects, Ids& ids,
                                   std::forward_list<HeldForId>& kept) {
  return ConvertEach(objects, [&](std::string_view id, HeldForId& held) {
    if (!held.HoldsNothing()) {
      // An id copied into the hold moves with it.
      const bool copied = !held.text.IsEmpty();
      const HeldForId& moved = kept.emplace_front(std::move(held));
      if (copied) id = moved.text.View();
    }
    ids.push_back(id);
  });
}

// Runs `use` on the physical id of `object`, what the list conversion makes of a list of this
// one object, without making the list: the id is read where it lies, for as long as `use` runs.
// A step that throws fails the conversion as it does there, with the same trace.
template <class Use>
[[nodiscard]] HRESULT WithPhysicalIdOf(QORBaseUnknown* object, const Failure& notConverted,
                         const Failure& emptyId, Use use) {
  HeldForId held;
  std::string_view physicalId;
  const HRESULT hr = QORNoThrow(E_FAIL, [&] { return PhysicalIdOf(object, held, physicalId); });
  if (FAILED(hr)) return TraceFailure(notConverted);
  if (physicalId.empty()) return TraceFailure(emptyId);
  return use(physicalId);
}

}  // namespace

QOREHvkModelVersionService::QOREHvkModelVersionService()
    : m_keyId("id"),
      m_keyAncestorPLMID("ancestorPLMID"),
      m_keySemantic("semantic"),
      m_keyGraphID("GraphID"),
      m_descriptionBuilder(QOROmxKeyString(), QOROmxKeyString(), nullptr) {
  // The bag is new, and a constructor has no one to give a code to.
  (void)m_lifeCycleRootsBag.RemoveAll();
  std::array<const QOROmxKeyString*, kColumnCount> columns{};
  columns[kColumnId] = &m_keyId;
  columns[kColumnAncestorPLMID] = &m_keyAncestorPLMID;
  columns[kColumnSemantic] = &m_keySemantic;
  columns[kColumnGraphID] = &m_keyGraphID;
  for (const QOROmxKeyString* key : columns) {
    // Without all its columns no table is made, and every call then fails.
    if (FAILED(m_descriptionBuilder.AddAttribute(QOROmxStructDescriptionAttributeBuilder(
            *key, QOROmxCollectionType_None, QOROmxKind_String))))
      return;
  }
  const QOROmxSR<QOROmxStructDescription> description = m_descriptionBuilder.BuildDescription();
  m_omxFlatTable = QORIOmxFlatTable::Create(description.get(), m_keyId, 0);
}

QOREHvkModelVersionService::~QOREHvkModelVersionService() {
  // A destructor has no one to give a code to.
  (void)m_lifeCycleRootsBag.RemoveAll();
  (void)ClearAllModelVersionServiceData();
}

QORMetaClass* QOREHvkModelVersionService::GetMetaClass() const {
  return QORHvkWebMetaClassOfModelVersionService();
}

// The base asks this class's meta-class, and tells "" and 0 when it could not be made.
const char* QOREHvkModelVersionService::GetTypeName() const { return QORBaseUnknown::GetTypeName(); }

int QOREHvkModelVersionService::IsAKindOf(const char* name) const {
  return QORBaseUnknown::IsAKindOf(name);
}

HRESULT QOREHvkModelVersionService::ClearAllModelVersionServiceData() {
  return QORNoThrow(E_FAIL, [&] {
    if (!m_omxFlatTable) return TraceFailure(kClearWithoutTable);
    if (FAILED(m_omxFlatTable->RemoveAllRows())) return E_FAIL;
    return S_OK;
  });
}

bool QOREHvkModelVersionService::m_IsIdInVersionTable(std::string_view physicalId) {
  return m_IsIdInVersionTable(physicalId, QORIOmxFlatTable::KeyHash(physicalId));
}

bool QOREHvkModelVersionService::m_IsIdInVersionTable(std::string_view physicalId, uint32_t hash) {
  // The table is keyed on the id column: a row whose key is the id is the row whose id is it.
  return !physicalId.empty() && m_omxFlatTable && m_omxFlatTable->HasKey(physicalId, hash);
}

// ---- Identifier conversion ----

HRESULT QOREHvkModelVersionService::m_ConvertListofAllObjectsToPLMID(
    const QOROmxBaseVector& objects, QOROmxArray<QORUnicodeString>& olistArrayPlmIdString) {
  return QORNoThrow(E_FAIL, [&] {
    const int sizeListAdpID = objects.Size();
    if (sizeListAdpID <= 0) return E_INVALIDARG;
    const HRESULT converted = ConvertEach(objects, [&](std::string_view usPlmId, HeldForId&) {
      // An id that is not appended shows in the count test below, which traces it.
      (void)olistArrayPlmIdString.Append(QORUnicodeString(usPlmId));
    });
    if (FAILED(converted)) return E_FAIL;
    if (sizeListAdpID != olistArrayPlmIdString.Size()) return TraceFailure(kObjectCountDiffers);
    return S_OK;
  });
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
    if (FAILED(out.Append(QORAdpQueryPLMIDByPhysicalId(std::move(physicalId))))) return E_FAIL;
  }
  return S_OK;
}

// ---- Population ----

HRESULT QOREHvkModelVersionService::PopulateModelVersionInfo(
    const QOROmxArray<QORUnicodeString>& physicalIds) {
  return QORNoThrow(E_FAIL, [&] {
    if (physicalIds.Size() <= 0) return E_INVALIDARG;
    return m_PopulateAllObjectFromWeb(physicalIds);
  });
}

HRESULT QOREHvkModelVersionService::PopulateModelVersionInfo(const QOROmxBaseVector& objects) {
  return QORNoThrow(E_FAIL, [&] {
    if (objects.Size() <= 0) return E_INVALIDARG;
    QOROmxArray<QORUnicodeString> listArrayofPlmId;
    const HRESULT hr = m_ConvertListofAllObjectsToPLMID(objects, listArrayofPlmId);
    if (FAILED(hr) || 0 >= listArrayofPlmId.Size()) return TraceFailure(kPopulateNotConverted);
    QORIHvkModelVersionService* self = this;
    return self->PopulateModelVersionInfo(listArrayofPlmId);
  });
}

QORUnicodeString QOREHvkModelVersionService::m_BuildVersionGraphRequestBody(
    const QOROmxArray<QORUnicodeString>& physicalIds) {
  return qorwire::VersionGraphRequestBody(physicalIds, [this](std::string_view id, uint32_t hash) {
    return m_IsIdInVersionTable(id, hash);
  });
}

// The request for the version graphs of the ids that the table does not hold yet.
HRESULT QOREHvkModelVersionService::m_MakeVersionGraphRequest(
    const QOROmxArray<QORUnicodeString>& physicalIds, QORHvkWebResource& request) {
  return QORNoThrow(E_FAIL, [&] {
    QORUnicodeString body = m_BuildVersionGraphRequestBody(physicalIds);
    QOROmxOHMap headers;
    QOR_RETURN_IF_FAILED(headers.InsertItem("Accept", "application/json", 0, 0));
    QOR_RETURN_IF_FAILED(headers.InsertItem("Content-Type", "application/json", 0, 0));
    const QORUnicodeString path(qorwire::VersionGraphRequestPath());
    return request.Initialize(path, std::move(body), headers, true);
  });
}

HRESULT QOREHvkModelVersionService::m_PopulateAllObjectFromWeb(
    const QOROmxArray<QORUnicodeString>& physicalIds) {
  if (physicalIds.Size() <= 0) return E_INVALIDARG;
  QORHvkWebResource request;
  if (FAILED(m_MakeVersionGraphRequest(physicalIds, request))) return TraceFailure(kRequestNotMade);

  const auto srWebManager = QOROmxSR<QORIHvkWebManager>::Adopt(QORIHvkWebManager::Get());
  if (!srWebManager) return TraceFailure(kNoWebManager);
  QORHvkWebResponse response;
  if (FAILED(srWebManager->ExecuteRequest(request, response))) return TraceFailure(kExchangeFailed);

  QORUnicodeString usCode;
  QORUnicodeString usStatusText;
  QORUnicodeString usJsonOutputContent;
  const HRESULT hr = std::move(response).GetData(usCode, usStatusText, usJsonOutputContent);
  if (FAILED(hr) || 2 != usCode.Compare("200") || usJsonOutputContent.IsEmpty())
    return TraceFailure(kAnswerRefused);
  if (FAILED(m_ParseVersionGraphResponse(std::move(usJsonOutputContent))))
    return TraceFailure(kAnswerNotParsed);
  return S_OK;
}

// The values one walk over an answer reuses from graph to graph and from version to version:
// a value that views the same document is refilled without reference counting. The row being
// written is its cells' texts, as they lie in the document where they are JSON strings.
struct QOREHvkModelVersionService::AnswerWalk {
  QOROmxAny graph, item, vid, versions, version, id, ancestors, firstAncestor, ancestorId, semantic;
  std::array<std::optional<std::string_view>, kColumnCount> cells;
  // The texts of the cells whose values are no JSON strings.
  std::array<std::string, kColumnCount> texts;

  std::string_view SetCell(Column column, const QOROmxAny& value) {
    return *(cells[column] = value.TextView(texts[column]));
  }
};

HRESULT QOREHvkModelVersionService::m_ParseVersionGraphResponse(QORUnicodeString body) {
  return QORNoThrow(E_FAIL, [&] {
    QOROmxAny root;
    // The parse takes the body over: a large one is kept and read a window at a time.
    if (FAILED(QOROmxJson::parse(QOROmxUTF8String(std::move(body)), root))) return E_FAIL;
    QOROmxAny graphs;
    if (FAILED(root.MapGetValue("graphs", graphs))) return E_FAIL;
    AnswerWalk walk;
    // From the first element to the last, each taken where the one before ended.
    QOROmxAny::ArrayCursor graph;
    while (graphs.ArrayNextValue(graph, walk.graph)) {
      if (FAILED(m_AddGraphRows(walk))) return E_FAIL;
    }
    return S_OK;
  });
}

// Adds the rows of the walk's graph, one for each version not stored yet.
HRESULT QOREHvkModelVersionService::m_AddGraphRows(AnswerWalk& walk) {
  if (FAILED(walk.graph.MapGetValue("item", walk.item))) return E_FAIL;
  if (FAILED(walk.item.MapGetValue("vid", walk.vid))) return E_FAIL;
  if (FAILED(walk.graph.MapGetValue("versions", walk.versions))) return E_FAIL;
  // Every version of the graph has its "vid"; the row keeps the cell from version to version.
  walk.SetCell(kColumnGraphID, walk.vid);
  QOROmxAny::ArrayCursor version;
  while (walk.versions.ArrayNextValue(version, walk.version)) {
    if (FAILED(m_AddVersionRow(walk))) return E_FAIL;
  }
  return S_OK;
}

// Adds the row of the walk's version, unless its id is already stored. The cells view the
// answer's document; the table keeps their texts.
HRESULT QOREHvkModelVersionService::m_AddVersionRow(AnswerWalk& walk) {
  if (FAILED(walk.version.MapGetValue("id", walk.id))) return E_FAIL;
  const std::string_view physicalId = walk.SetCell(kColumnId, walk.id);
  // A service whose table could not be made refuses every row instead of ending the process.
  if (!m_omxFlatTable) return E_FAIL;
  const bool ancestorsRead = SUCCEEDED(m_ReadAncestorCells(walk));
  if (ancestorsRead && !physicalId.empty()) {
    // The table refuses a stored key with E_FAIL alone: adding the row is the presence test.
    const HRESULT added = m_omxFlatTable->AddRowOfTexts(walk.cells);
    return (added == E_FAIL || SUCCEEDED(added)) ? S_OK : E_FAIL;
  }
  // A stored version is passed over before its ancestors can fail it; an empty id is never
  // taken for a stored one.
  if (m_IsIdInVersionTable(physicalId)) return S_OK;
  if (!ancestorsRead) return E_FAIL;
  return SUCCEEDED(m_omxFlatTable->AddRowOfTexts(walk.cells)) ? S_OK : E_FAIL;
}

// Sets the ancestor cells of the walk's version: its first ancestor's, or the first version's
// mark when it lists none. Fails when that ancestor lacks its id or semantic.
HRESULT QOREHvkModelVersionService::m_ReadAncestorCells(AnswerWalk& walk) {
  if (FAILED(walk.version.MapGetValue("ancestors", walk.ancestors))) {
    walk.cells[kColumnAncestorPLMID] = kFirstVersionMark;
    walk.cells[kColumnSemantic] = kFirstVersionMark;
    return S_OK;
  }
  // Only the first ancestor is kept; an empty "ancestors" fails the version.
  if (FAILED(walk.ancestors.ArrayGetValue(1, walk.firstAncestor))) return E_FAIL;
  if (FAILED(walk.firstAncestor.MapGetValue("id", walk.ancestorId))) return E_FAIL;
  if (FAILED(walk.firstAncestor.MapGetValue("semantic", walk.semantic))) return E_FAIL;
  walk.SetCell(kColumnAncestorPLMID, walk.ancestorId);
  walk.SetCell(kColumnSemantic, walk.semantic);
  return S_OK;
}

// ---- Queries ----

HRESULT QOREHvkModelVersionService::m_TestTable(const Failure& empty) const {
  if (m_omxFlatTable && 0 < m_omxFlatTable->GetSize()) return S_OK;
  return TraceFailure(empty);
}

HRESULT QOREHvkModelVersionService::m_CollectIds(const QOROmxKeyString& column,
                                                 std::string_view value, IdViews& ids,
                                                 const Failure& notWalked,
                                                 const Failure& emptyStoredId) {
  // Only the id of each row is read: no row is filled. A walk that could not be made is no
  // answer, not an empty one.
  QORIOmxFlatTable::CellIterator cells;
  if (FAILED(m_omxFlatTable->FindCellsByValue(column, Borrowing(value), m_keyId, cells)))
    return TraceFailure(notWalked);
  while (const std::string_view* rootPLMID = cells.nextItem()) {
    if (rootPLMID->empty()) return TraceFailure(emptyStoredId);
    // The texts lie in the table, which does not change while the query runs.
    ids.push_back(*rootPLMID);
  }
  return S_OK;
}

HRESULT QOREHvkModelVersionService::m_ReadCell(std::string_view physicalId,
                                               const QOROmxKeyString& column,
                                               std::string_view& text) const {
  // A missing cell reads as empty text, which every caller refuses.
  return m_omxFlatTable->GetCellByKeyText(physicalId, column, text);
}

HRESULT QOREHvkModelVersionService::GetAllFirstVersions(QOROmxArray<QORPLMID>& out) {
  return QORNoThrow(E_FAIL, [&] {
    QOR_RETURN_IF_FAILED(m_TestTable(kAllFirstEmptyTable));
    IdViews ids;
    QOR_RETURN_IF_FAILED(
        m_CollectIds(m_keyAncestorPLMID, kFirstVersionMark, ids, kAllFirstNotWalked, kAllFirstEmptyStoredId));
    return m_ConvertListofPlmIdStringToPLMID(ids, out);
  });
}

HRESULT QOREHvkModelVersionService::GetAllVersions(QORUnicodeString iusPhysicalID,
                                                   QOROmxArray<QORPLMID>& out) {
  return QORNoThrow(E_FAIL, [&] {
    if (iusPhysicalID.IsEmpty()) return TraceFailure(kAllVersionsNoId);
    if (!m_omxFlatTable) return TraceFailure(kAllVersionsWithoutTable);
    std::string_view graphId;
    QOR_RETURN_IF_FAILED(m_ReadCell(iusPhysicalID.View(), m_keyGraphID, graphId));
    if (graphId.empty()) return E_FAIL;
    IdViews ids;
    QOR_RETURN_IF_FAILED(m_CollectIds(m_keyGraphID, graphId, ids, kAllVersionsNotWalked, kAllVersionsEmptyStoredId));
    return m_ConvertListofPlmIdStringToPLMID(ids, out);
  });
}

HRESULT QOREHvkModelVersionService::GetAllVersions(QORBaseUnknown* const& object,
                                                   QOROmxArray<QORPLMID>& out) {
  return QORNoThrow(E_FAIL, [&] {
    if (object == nullptr) return E_INVALIDARG;
    QOR_RETURN_IF_FAILED(m_TestTable(kAllVersionsEmptyTable));
    return WithPhysicalIdOf(object, kAllVersionsNotConverted, kAllVersionsEmptyId,
                            [&](std::string_view physicalId) {
                              QORIHvkModelVersionService* self = this;
                              return self->GetAllVersions(QORUnicodeString(physicalId), out);
                            });
  });
}

HRESULT QOREHvkModelVersionService::GetFirstVersions(const QOROmxBaseVector& objects,
                                                     QOROmxArray<QORPLMID>& out) {
  return QORNoThrow(E_FAIL, [&] {
    if (objects.Size() <= 0) return E_INVALIDARG;
    // The list conversion's steps, each id read where it lies: the caller holds the objects.
    IdViews listArrayofPlmId;
    std::forward_list<HeldForId> kept;
    const HRESULT hr =
        QORNoThrow(E_FAIL, [&] { return ConvertToIds(objects, listArrayofPlmId, kept); });
    if (FAILED(hr) || listArrayofPlmId.empty()) return TraceFailure(kFirstVersionsNotConverted);
    QOR_RETURN_IF_FAILED(m_TestTable(kFirstVersionsEmptyTable));

    // The graph ids are read where they lie in the table, which the query does not change.
    IdViews graphIds;
    for (std::size_t i = 0; i < listArrayofPlmId.size(); ++i) {
      std::string_view graphId;
      if (FAILED(m_ReadCell(listArrayofPlmId[i], m_keyGraphID, graphId)) || graphId.empty())
        return E_FAIL;
      graphIds.push_back(graphId);
    }
    return m_ConvertListofPlmIdStringToPLMID(graphIds, out);
  });
}

HRESULT QOREHvkModelVersionService::IsFirstVersion(QORBaseUnknown* const& object, bool& isFirst) {
  return QORNoThrow(E_FAIL, [&] {
    isFirst = false;
    if (object == nullptr) return E_INVALIDARG;
    QOR_RETURN_IF_FAILED(m_TestTable(kIsFirstEmptyTable));
    return WithPhysicalIdOf(object, kIsFirstNotConverted, kIsFirstEmptyId,
                            [&](std::string_view physicalId) {
                              std::string_view ancestor;
                              QOR_RETURN_IF_FAILED(m_ReadCell(physicalId, m_keyAncestorPLMID, ancestor));
                              if (ancestor.empty()) return E_FAIL;
                              isFirst = ancestor == kFirstVersionMark;
                              return S_OK;
                            });
  });
}

// The version-graph answer through the service's population, then every query. The real
// module, loaded the platform's way, replays the input as the server's answer to a fixed
// request; the queries then ask about the ids the input names. The answer is populated read
// whole and read a few bytes' window at a time, which must store alike.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "QORESCTraceServices.h"
#include "QORHvkSimulatorFile.h"
#include "QORHvkWireFormat.h"
#include "QORIHvkModelVersionService.h"
#include "QORJsonWindowTesting.h"
#include "QORObjectModel.h"
#include "QOROmxAny.h"
#include "QOROmxJson.h"
#include "QOROmxSR.h"
#include "QORPLMID.h"
#include "QORPLMObjectFactory.h"

using qorfuzz::Fail;

namespace {

constexpr std::size_t kMaxIds = 12;

// The body the service sends for the ids p1 and p2 into an empty table.
const char* const kRequestBody = "{ \"graphRequests\":[{\"id\": \"p1\"},{\"id\": \"p2\"}] }";

void AddId(std::vector<std::string>& ids, const QOROmxAny& value) {
  if (ids.size() < kMaxIds && !value.IsUnset()) ids.push_back(value.ToText());
}

// The vids, version ids and first ancestors that the answer names, as the parser would
// read them.
std::vector<std::string> IdsNamedBy(const std::string& answer) {
  std::vector<std::string> ids;
  QOROmxAny root;
  QOROmxAny graphs;
  if (FAILED(QOROmxJson::parse(answer, root)) || FAILED(root.MapGetValue("graphs", graphs))) return ids;
  for (int g = 1; g <= std::min(graphs.Size(), 4); ++g) {
    QOROmxAny item, vid, versions;
    (void)graphs[g].MapGetValue("item", item);
    (void)item.MapGetValue("vid", vid);
    AddId(ids, vid);
    (void)graphs[g].MapGetValue("versions", versions);
    for (int v = 1; v <= std::min(versions.Size(), 4); ++v) {
      QOROmxAny id, ancestors, ancestor;
      (void)versions[v].MapGetValue("id", id);
      AddId(ids, id);
      (void)versions[v].MapGetValue("ancestors", ancestors);
      (void)ancestors[1].MapGetValue("id", ancestor);
      AddId(ids, ancestor);
    }
  }
  return ids;
}

std::vector<std::string> PhysicalIds(const QOROmxArray<QORPLMID>& ids) {
  std::vector<std::string> out;
  for (int i = 1; i <= ids.Size(); ++i) out.push_back(ids.GetR(i).GetPhysicalId().ToString().Str());
  return out;
}

bool Holds(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

HRESULT Populate(QORIHvkModelVersionService& service) {
  QOROmxArray<QORUnicodeString> ids;
  (void)ids.Append(QORUnicodeString("p1"));
  (void)ids.Append(QORUnicodeString("p2"));
  const HRESULT hr = service.PopulateModelVersionInfo(ids);
  if (hr != S_OK && hr != E_FAIL) Fail("population answered an unexpected code");
  return hr;
}

// What a population left: its code, its traces, every first version and each id's graph.
std::string Stored(QORIHvkModelVersionService& service, HRESULT populated, const std::vector<std::string>& ids) {
  std::string state = std::to_string(populated);
  for (const QORTrace& t : QORESCTraceServices::Traces()) state += "|" + std::string(t.function) + " " + t.condition;
  QOROmxArray<QORPLMID> first;
  state += "|first " + std::to_string(service.GetAllFirstVersions(first));
  for (const std::string& id : PhysicalIds(first)) state += " " + id;
  for (const std::string& id : ids) {
    QOROmxArray<QORPLMID> graph;
    state += "|" + id + " " + std::to_string(service.GetAllVersions(QORUnicodeString(id), graph));
    for (const std::string& version : PhysicalIds(graph)) state += " " + version;
  }
  return state;
}

// Each query on one id; what the table answers must hang together. `firstVersions` is
// null when GetAllFirstVersions failed.
void AskAbout(QORIHvkModelVersionService& service, const std::string& id,
              const std::vector<std::string>* firstVersions) {
  QOROmxArray<QORPLMID> byText;
  const HRESULT textHr = service.GetAllVersions(QORUnicodeString(id), byText);
  // The version asked about belongs to its own graph.
  if (textHr == S_OK && !Holds(PhysicalIds(byText), id)) Fail("a version is missing from its graph");

  const QOROmxSR<QORBaseUnknown> object = QORPLMObjectFactory::MakeReference(QORUnicodeString(id));
  QORBaseUnknown* const raw = object.get();
  QOROmxArray<QORPLMID> byObject;
  const HRESULT objectHr = service.GetAllVersions(raw, byObject);
  if (textHr == S_OK && (objectHr != S_OK || PhysicalIds(byObject) != PhysicalIds(byText)))
    Fail("the object and its physical id have different graphs");

  bool isFirst = true;
  const HRESULT firstHr = service.IsFirstVersion(raw, isFirst);
  if (FAILED(firstHr) && isFirst) Fail("a failed IsFirstVersion answered true");
  if (firstHr == S_OK && isFirst && firstVersions && !Holds(*firstVersions, id))
    Fail("a first version is not among all first versions");
}

// One first version per object; a failure may leave only those converted before it.
void AskFirstVersions(QORIHvkModelVersionService& service, const std::vector<std::string>& ids) {
  if (ids.empty()) return;
  QOROmxBaseVector objects;
  for (const std::string& id : ids) (void)objects._Append(QORPLMObjectFactory::MakeReference(QORUnicodeString(id)).get());
  QOROmxArray<QORPLMID> graphs;
  const HRESULT hr = service.GetFirstVersions(objects, graphs);
  if (hr == S_OK ? graphs.Size() != objects.Size() : graphs.Size() >= objects.Size())
    Fail("not one first version per object");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return qorfuzz::InitializeReplayTarget(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string answer = qorfuzz::OneLine(std::string_view(reinterpret_cast<const char*>(data), size));
  // The answer may be anything on one line, even what the file cannot carry faithfully.
  std::string file;
  std::string error;
  if (!qorwire::SimulatorFileText({kRequestBody, "200", "OK", ""}, file, error)) Fail(error.c_str());
  file += qorwire::SimulatorLine(qorwire::kOutputContentKey, answer);
  qorfuzz::WriteSimulatorFile(file);
  const std::vector<std::string> ids = IdsNamedBy(answer);

  QOROmxSR<QORIHvkModelVersionService> service;
  std::string whole;
  for (const std::size_t limit : {std::numeric_limits<std::size_t>::max(), std::size_t{3}}) {
    const QORJsonWindowTesting::ScopedWindowLimit windows(limit);
    // Traces are kept for the process; one input's are of no use to the next.
    QORESCTraceServices::ClearTraces();
    service = QOROmxSR<QORIHvkModelVersionService>();
    if (FAILED(QORCreateComponent("QOREHvkModelVersionService", service))) Fail("no service");
    const std::string stored = Stored(*service, Populate(*service), ids);
    if (whole.empty()) {
      whole = stored;
    } else if (stored != whole) {
      Fail("an answer read a window at a time stores otherwise than read whole");
    }
  }

  QOROmxArray<QORPLMID> first;
  const HRESULT firstHr = service->GetAllFirstVersions(first);
  const std::vector<std::string> firstVersions = PhysicalIds(first);
  const std::vector<std::string>* known = firstHr == S_OK ? &firstVersions : nullptr;

  for (const std::string& id : ids) AskAbout(*service, id, known);
  // Ids that no answer stores.
  for (const char* id : {"p1", "unknown", ""}) AskAbout(*service, id, known);
  AskFirstVersions(*service, ids);
  if (FAILED(service->ClearAllModelVersionServiceData())) Fail("the table cannot be cleared");
  return 0;
}

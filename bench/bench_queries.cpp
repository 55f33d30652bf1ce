// Queries: one question about one version, on tables of n versions.
//
// The asked versions belong to graphs of 3 versions, drawn at random over the whole table.
// Module: through QORIHvkModelVersionService, objects made beforehand as a caller holds
// them; the answers come back as PLM identifiers. The table was filled by replayed
// populate calls of about 10,000 versions each.
// Peer: the same lookups on the peer's containers, answering ids as std::string.
// Plain (GetAllVersions only): a plain hash-table design, a std::unordered_map from each id to
// its graph's number and the graph's ids in a vector, answering the same ids as std::string.
// Floor: only the steps every object query must take before it looks anything up, the
// object's physical id through the platform's navigation interfaces, lent by the object and
// read where it lies, made by the bench itself with the calls the module makes.
#include <algorithm>
#include <unordered_map>

#include "BenchSupport.h"
#include "GeneratedGraphs.h"
#include "ModuleHarness.h"
#include "PeerVersionTable.h"
#include "QORIAdpPLMIdentificator.h"
#include "QORIPLMComponent.h"
#include "QORIPLMNavReference.h"
#include "QOROmxBorrowed.h"
#include "QOROmxSR.h"
#include "QORPLMID.h"
#include "QORPLMObjectFactory.h"

namespace {

using qorbench::PerSize;

const std::vector<std::size_t> kSizes = {1000, 10000, 100000, 1000000};
constexpr std::size_t kVersionsPerAnswer = 10000;
constexpr std::size_t kMaxAsked = 65536;

// The plain design: what the question needs and nothing else.
class PlainVersionTable {
 public:
  void Add(const qorbench::GenGraph& graph) {
    const auto number = static_cast<uint32_t>(m_versions.size());
    std::vector<std::string>& ids = m_versions.emplace_back();
    for (const qorbench::GenVersion& version : graph.versions) {
      // The first listing of an id wins, as in the module.
      if (m_graphOf.emplace(version.id, number).second) ids.push_back(version.id);
    }
  }
  std::vector<std::string> AllVersions(const std::string& id) const {
    const auto found = m_graphOf.find(id);
    if (found == m_graphOf.end()) return {};
    return m_versions[found->second];
  }

 private:
  // Each id's graph, by its number in m_versions.
  std::unordered_map<std::string, uint32_t> m_graphOf;
  std::vector<std::vector<std::string>> m_versions;
};

struct QueryTables {
  QOROmxSR<QORIHvkModelVersionService> service;
  qorpeer::PeerVersionTable peer;
  PlainVersionTable plain;
  // The asked versions, in the order they are asked, in the forms each side takes.
  std::vector<std::string> ids;
  std::vector<std::vector<std::string>> idLists;
  std::vector<QORUnicodeString> moduleIds;
  std::vector<QOROmxSR<QORBaseUnknown>> objects;
  std::vector<QOROmxBaseVector> objectLists;
};

// Both tables get the same answers, in the same order.
bool Fill(QueryTables& tables, const qorbench::GenGraphs& graphs) {
  const qorbench::ReplaySession replay;
  for (std::size_t first = 0; first < graphs.graphs.size();) {
    qorbench::GenGraphs part;
    while (first < graphs.graphs.size() && part.versionCount < kVersionsPerAnswer) {
      part.graphs.push_back(graphs.graphs[first++]);
      part.versionCount += part.graphs.back().versions.size();
    }
    const std::vector<std::string> ids = qorbench::LatestVersionIds(part);
    const std::string answer = qorbench::AnswerJson(part);
    replay.Answer(qorbench::RequestBody(ids), answer);
    if (FAILED(tables.service->PopulateModelVersionInfo(qorbench::ToArray(ids)))) return false;
    if (!tables.peer.Load(answer)) return false;
  }
  for (const qorbench::GenGraph& graph : graphs.graphs) tables.plain.Add(graph);
  return true;
}

void ChooseAsked(QueryTables& tables, const qorbench::GenGraphs& graphs, std::size_t seed) {
  for (const qorbench::GenGraph& graph : graphs.graphs) {
    if (graph.versions.size() != 3) continue;
    for (const qorbench::GenVersion& version : graph.versions) tables.ids.push_back(version.id);
  }
  qorbench::Random random(seed);
  for (std::size_t i = tables.ids.size(); i > 1; --i)
    std::swap(tables.ids[i - 1], tables.ids[random.Below(i)]);
  if (tables.ids.size() > kMaxAsked) tables.ids.resize(kMaxAsked);
  for (const std::string& id : tables.ids) {
    tables.idLists.push_back({id});
    tables.moduleIds.emplace_back(id);
    tables.objects.push_back(QORPLMObjectFactory::MakeReference(QORUnicodeString(id)));
    tables.objectLists.emplace_back();
    (void)tables.objectLists.back()._Append(tables.objects.back().get());
  }
}

QueryTables MakeTables(std::size_t versions) {
  QueryTables tables;
  tables.service = qorbench::NewVersionService();
  const qorbench::GenGraphs graphs = qorbench::MakeGraphs(versions, 4000 + versions);
  if (!tables.service || !Fill(tables, graphs)) tables.service.Reset();
  ChooseAsked(tables, graphs, versions);
  return tables;
}

const QueryTables* Tables(benchmark::State& state, std::size_t versions) {
  const QueryTables& tables = PerSize<QueryTables>(versions, MakeTables);
  if (tables.service && !tables.ids.empty()) return &tables;
  state.SkipWithError("cannot fill the tables");
  return nullptr;
}

// The asked version of the next run.
class Asked {
 public:
  explicit Asked(std::size_t count) : m_count(count) {}
  std::size_t Next() {
    const std::size_t i = m_next;
    m_next = m_next + 1 == m_count ? 0 : m_next + 1;
    return i;
  }

 private:
  std::size_t m_count;
  std::size_t m_next = 0;
};

// Times one question per run, asked about the next of the asked versions (by its index);
// `ask` answers whether the answer was the right one.
template <class Ask>
void TimeQuestions(benchmark::State& state, std::size_t versions, const char* error, Ask ask) {
  const QueryTables* tables = Tables(state, versions);
  if (!tables) return;
  Asked asked(tables->ids.size());
  for (auto _ : state) {
    if (!ask(*tables, asked.Next())) return state.SkipWithError(error);
  }
}

void AllVersionsModule(benchmark::State& state, std::size_t versions) {
  TimeQuestions(state, versions, "wrong answer", [](const QueryTables& tables, std::size_t i) {
    QOROmxArray<QORPLMID> out;
    const HRESULT hr = tables.service->GetAllVersions(tables.moduleIds[i], out);
    return SUCCEEDED(hr) && out.Size() == 3;
  });
}

void AllVersionsPeer(benchmark::State& state, std::size_t versions) {
  TimeQuestions(state, versions, "wrong answer", [](const QueryTables& tables, std::size_t i) {
    return tables.peer.AllVersions(tables.ids[i]).size() == 3;
  });
}

void AllVersionsPlain(benchmark::State& state, std::size_t versions) {
  TimeQuestions(state, versions, "wrong answer", [](const QueryTables& tables, std::size_t i) {
    return tables.plain.AllVersions(tables.ids[i]).size() == 3;
  });
}

void IsFirstVersionModule(benchmark::State& state, std::size_t versions) {
  TimeQuestions(state, versions, "wrong answer", [](const QueryTables& tables, std::size_t i) {
    QORBaseUnknown* const object = tables.objects[i].get();
    bool first = false;
    const HRESULT hr = tables.service->IsFirstVersion(object, first);
    benchmark::DoNotOptimize(first);
    return SUCCEEDED(hr);
  });
}

void IsFirstVersionPeer(benchmark::State& state, std::size_t versions) {
  TimeQuestions(state, versions, "wrong answer", [](const QueryTables& tables, std::size_t i) {
    bool first = tables.peer.IsFirstVersion(tables.ids[i]);
    benchmark::DoNotOptimize(first);
    return true;
  });
}

void FirstVersionsModule(benchmark::State& state, std::size_t versions) {
  TimeQuestions(state, versions, "wrong answer", [](const QueryTables& tables, std::size_t i) {
    QOROmxArray<QORPLMID> out;
    const HRESULT hr = tables.service->GetFirstVersions(tables.objectLists[i], out);
    return SUCCEEDED(hr) && out.Size() == 1;
  });
}

void FirstVersionsPeer(benchmark::State& state, std::size_t versions) {
  TimeQuestions(state, versions, "wrong answer", [](const QueryTables& tables, std::size_t i) {
    return tables.peer.FirstVersions(tables.idLists[i]).size() == 1;
  });
}

// The physical id of a reference object, the least every object query needs: the reference
// interface and its component lent by the object the caller holds, the identificator the
// component lends, and its physical id checked where it lies.
std::string_view PhysicalIdOf(QORBaseUnknown* object, QORUnicodeString& copy) {
  QOROmxSR<QORIPLMNavReference> heldReference;
  const auto reference = QORBorrowInterface<QORIPLMNavReference>(object, heldReference);
  if (!reference) return {};
  QOROmxSR<QORIPLMComponent> heldComponent;
  const auto component = QORBorrowInterface<QORIPLMComponent>(reference.get(), heldComponent);
  QORIAdpPLMIdentificator* identificator = nullptr;
  if (!component || FAILED(component->LendAdpIdentificator(&identificator))) return {};
  std::string_view id;
  if (FAILED(QORPLMID::ViewPhysicalIdOf(identificator, copy, id))) return {};
  return id;
}

void ObjectConversion(benchmark::State& state, std::size_t versions) {
  TimeQuestions(state, versions, "no physical id", [](const QueryTables& tables, std::size_t i) {
    QORUnicodeString copy;
    const std::string_view id = PhysicalIdOf(tables.objects[i].get(), copy);
    benchmark::DoNotOptimize(id.data());
    return !id.empty();
  });
}

}  // namespace

int main(int argc, char** argv) {
  constexpr auto ns = benchmark::kNanosecond;
  qorbench::RegisterSizes("GetAllVersions", "Module", kSizes, AllVersionsModule, ns);
  qorbench::RegisterSizes("GetAllVersions", "Peer", kSizes, AllVersionsPeer, ns);
  qorbench::RegisterSizes("GetAllVersions", "Plain", kSizes, AllVersionsPlain, ns);
  qorbench::RegisterSizes("IsFirstVersion", "Module", kSizes, IsFirstVersionModule, ns);
  qorbench::RegisterSizes("IsFirstVersion", "Peer", kSizes, IsFirstVersionPeer, ns);
  qorbench::RegisterSizes("GetFirstVersions", "Module", kSizes, FirstVersionsModule, ns);
  qorbench::RegisterSizes("GetFirstVersions", "Peer", kSizes, FirstVersionsPeer, ns);
  qorbench::RegisterSizes("ObjectConversion", "Floor", kSizes, ObjectConversion, ns);
  return qorbench::RunBenchmarks(argc, argv);
}

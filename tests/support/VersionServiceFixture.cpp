/*
 * Sets up one version service for each test and turns its answers into plain strings that a test
 * can compare. Populating by replay first writes the answer file for the ids, then switches to
 * replay for that single call. The queries share one path: the service fills an array, and Answer
 * hands on the result code and converts the array to physical ids. SetUp and TearDown nest the
 * service's life inside that of the server fixture.
 */
#include "VersionServiceFixture.h"

#include "QORObjectModel.h"
#include "QORPLMID.h"
#include "QORPLMObjectFactory.h"
#include "Replay.h"

QOROmxArray<QORUnicodeString> Ids(std::initializer_list<const char*> ids) {
  QOROmxArray<QORUnicodeString> array;
  for (const char* id : ids) (void)array.Append(QORUnicodeString(id));
  return array;
}

QOROmxBaseVector References(std::initializer_list<const char*> ids) {
  QOROmxBaseVector objects;
  // The vector takes its own reference, so the object outlives the temporary that made it. If no
  // object could be made, a null item is appended and the positions still match the ids.
  for (const char* id : ids) (void)objects._Append(QORPLMObjectFactory::MakeReference(id).get());
  return objects;
}

std::vector<std::string> PhysicalIds(const QOROmxArray<QORPLMID>& ids) {
  std::vector<std::string> out;
  // The array counts from 1, so the last item is at Size() itself.
  for (int i = 1; i <= ids.Size(); ++i) out.push_back(ids.GetR(i).GetPhysicalId().ToString().Str());
  return out;
}

// Two separate graphs: g1 is the chain p1, p2, p3 and g2 is p4, p5. The versions without
// ancestors, p1 and p4, are the first ones.
const char* const kAnswerForP2AndP4 =
    R"({"graphs":[{"item":{"vid":"g1"},"versions":[{"id":"p1"},{"id":"p2","ancestors":[{"id":"p1","semantic":"S1"}]},)"
    R"({"id":"p3","ancestors":[{"id":"p2","semantic":"S2"}]}]},)"
    R"({"item":{"vid":"g2"},"versions":[{"id":"p4"},{"id":"p5","ancestors":[{"id":"p4","semantic":"S4"}]}]}]})";

void VersionServiceTest::SetUp() {
  LoadHvkWebModule();
  PlmServerFixture::SetUp();
  // The traces are shared by the whole process; without this, Traces() would also show those of
  // earlier tests. It comes before the service is made, so traces of its creation count.
  QORESCTraceServices::ClearTraces();
  // A fatal failure here keeps the test body from running, so tests can use m_service unchecked.
  ASSERT_EQ(QORCreateComponent("QOREHvkModelVersionService", m_service), S_OK);
}

void VersionServiceTest::TearDown() {
  m_service.Reset();
  PlmServerFixture::TearDown();
}

HRESULT VersionServiceTest::PopulateByReplay(std::initializer_list<const char*> ids,
                                             const std::string& answer, const std::string& code) {
  WriteSimulatorFile(ids, answer, code);
  // The guard lives until the return, so the replay covers this one call and later ones are not
  // affected.
  const ScopedReplay replay(m_replayDir.Path());
  return m_service->PopulateModelVersionInfo(Ids(ids));
}

void VersionServiceTest::WriteSimulatorFile(std::initializer_list<const char*> ids, const std::string& answer,
                                            const std::string& code) const {
  const std::vector<std::string> asked(ids.begin(), ids.end());
  WriteReplayFile(m_replayDir.Path(), {VersionGraphBody(asked), code, "OK", answer});
}

namespace {
// The ids are returned even when the query failed, so only *hr tells a failure from an empty
// answer.
std::vector<std::string> Answer(HRESULT code, HRESULT* hr, const QOROmxArray<QORPLMID>& out) {
  if (hr) *hr = code;
  return PhysicalIds(out);
}
}  // namespace

std::vector<std::string> VersionServiceTest::AllVersions(const char* id, HRESULT* hr) {
  QOROmxArray<QORPLMID> out;
  // The query runs as an argument and fills out before Answer's body reads it through its
  // reference.
  return Answer(m_service->GetAllVersions(QORUnicodeString(id), out), hr, out);
}

std::vector<std::string> VersionServiceTest::AllFirstVersions(HRESULT* hr) {
  QOROmxArray<QORPLMID> out;
  return Answer(m_service->GetAllFirstVersions(out), hr, out);
}

std::vector<std::string> VersionServiceTest::FirstVersions(std::initializer_list<const char*> ids,
                                                           HRESULT* hr) {
  QOROmxArray<QORPLMID> out;
  return Answer(m_service->GetFirstVersions(References(ids), out), hr, out);
}

std::vector<std::pair<std::string, std::string>> VersionServiceTest::Traces() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const QORTrace& t : QORESCTraceServices::Traces()) out.emplace_back(t.function, t.condition);
  return out;
}

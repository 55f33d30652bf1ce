/*
 * Runs a fixed set of version queries against one service and records each result code beside its
 * value. QueryVersions creates the service, lets the caller's population fill it, then runs
 * AskAbout for each distinct id and asks once for all first versions. A failed query does not stop
 * the later ones; FailedQueries collects their codes from the finished report.
 */
#include "VersionQueries.h"

#include <algorithm>

#include "QORIHvkModelVersionService.h"
#include "QORObjectModel.h"
#include "QOROmxArray.h"
#include "QOROmxBaseVector.h"
#include "QOROmxSR.h"
#include "QORPLMID.h"
#include "QORPLMObjectFactory.h"
#include "TextExcerpt.h"
#include "WithoutRepeats.h"

namespace hvkweb {

namespace {

constexpr const char* kServiceClass = "QOREHvkModelVersionService";

TextList PhysicalIds(const QOROmxArray<QORPLMID>& ids) {
  // The first pass only adds up text lengths, so that Reserve gets both the count and the bytes.
  // These arrays count from 1.
  std::size_t bytes = 0;
  for (int i = 1; i <= ids.Size(); ++i) bytes += ids[i].GetPhysicalId().ToString().View().size();
  TextList texts;
  // The clamp keeps a negative size from becoming a huge unsigned count.
  texts.Reserve(static_cast<std::size_t>(std::max(0, ids.Size())), bytes);
  for (int i = 1; i <= ids.Size(); ++i) texts.Append(ids[i].GetPhysicalId().ToString().View());
  return texts;
}

HRESULT Populate(QORIHvkModelVersionService& service, std::span<const std::string* const> ids) {
  QOROmxArray<QORUnicodeString> physicalIds;
  physicalIds.Reserve(static_cast<int>(ids.size()));
  for (const std::string* id : ids) (void)physicalIds.Append(QORUnicodeString(*id));
  return service.PopulateModelVersionInfo(physicalIds);
}

IdAnswers AskAbout(QORIHvkModelVersionService& service, const std::string& id) {
  IdAnswers answers;
  answers.id = id;
  const QOROmxSR<QORBaseUnknown> reference = QORPLMObjectFactory::MakeReference(QORUnicodeString(id));
  // A raw pointer taken from `reference`, which therefore stays in scope until the last query
  // below.
  QORBaseUnknown* const object = reference.get();

  QOROmxArray<QORPLMID> versions;
  answers.versions.hr = service.GetAllVersions(object, versions);
  if (answers.versions.Ok()) answers.versions.value = PhysicalIds(versions);

  answers.isFirstVersion.hr = service.IsFirstVersion(object, answers.isFirstVersion.value);

  QOROmxBaseVector objects;
  (void)objects._Append(object);
  QOROmxArray<QORPLMID> firstVersions;
  answers.firstVersionOfGraph.hr = service.GetFirstVersions(objects, firstVersions);
  // One object asked about gives one identifier.
  if (answers.firstVersionOfGraph.Ok() && firstVersions.Size() != 1) answers.firstVersionOfGraph.hr = E_FAIL;
  // Tested again because the count check may have set E_FAIL: with 0 or 2 identifiers the value
  // stays empty and element 1 is not read.
  if (answers.firstVersionOfGraph.Ok())
    answers.firstVersionOfGraph.value = firstVersions[1].GetPhysicalId().ToString().Str();
  return answers;
}

}  // namespace

std::string CheckPhysicalId(std::string_view id) {
  if (id.empty()) return "an id is empty";
  // Compared as unsigned: where char is signed, the UTF-8 byte 0xC3 would be -61 and pass for a
  // control character.
  const bool plain = std::none_of(id.begin(), id.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
  // Such text is no physical id: the platform would refuse it anyway.
  if (!plain) return "id " + QuotedExcerpt(id) + " holds a blank or a control character";
  return {};
}

HRESULT PopulateAtOnce(const std::vector<const std::string*>& ids, const PopulateRequest& request) {
  return request(ids);
}

HRESULT QueryVersions(const std::vector<std::string>& ids, VersionReport& report, const Population& population) {
  // Drops the results of an earlier call, so an early return leaves `populate` at E_FAIL and no
  // ids.
  report = VersionReport{};
  QOROmxSR<QORIHvkModelVersionService> service;
  const HRESULT created = QORCreateComponent(kServiceClass, service);
  if (FAILED(created) || !service) return FAILED(created) ? created : E_FAIL;

  // These point into `ids`, which must stay unchanged until the loop below ends. For A, B, A they
  // are A and B.
  const std::vector<const std::string*> unique = FirstOfEach(ids);
  // A failure here is only recorded, and the questions are still asked. The request captures the
  // local `service` by reference, so a population must not keep it after returning.
  report.populate =
      population(unique, [&service](std::span<const std::string* const> batch) { return Populate(*service, batch); });
  report.ids.reserve(unique.size());
  for (const std::string* id : unique) report.ids.push_back(AskAbout(*service, *id));

  QOROmxArray<QORPLMID> firstVersions;
  report.allFirstVersions.hr = service->GetAllFirstVersions(firstVersions);
  if (report.allFirstVersions.Ok()) report.allFirstVersions.value = PhysicalIds(firstVersions);
  return S_OK;
}

std::vector<std::pair<std::string, HRESULT>> FailedQueriesOf(const IdAnswers& answers) {
  std::vector<std::pair<std::string, HRESULT>> failed;
  if (!answers.versions.Ok()) failed.emplace_back("GetAllVersions", answers.versions.hr);
  if (!answers.isFirstVersion.Ok()) failed.emplace_back("IsFirstVersion", answers.isFirstVersion.hr);
  if (!answers.firstVersionOfGraph.Ok()) failed.emplace_back("GetFirstVersions", answers.firstVersionOfGraph.hr);
  return failed;
}

std::vector<std::pair<std::string, HRESULT>> FailedQueries(const VersionReport& report) {
  std::vector<std::pair<std::string, HRESULT>> failed;
  for (const IdAnswers& answers : report.ids) {
    // A failed IsFirstVersion for id "42" becomes "IsFirstVersion:42".
    for (const auto& [query, hr] : FailedQueriesOf(answers)) failed.emplace_back(query + ":" + answers.id, hr);
  }
  if (!report.allFirstVersions.Ok()) failed.emplace_back("GetAllFirstVersions", report.allFirstVersions.hr);
  return failed;
}

}  // namespace hvkweb

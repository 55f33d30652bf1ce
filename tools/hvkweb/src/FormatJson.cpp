#include "Errors.h"
#include "JsonText.h"
#include "VersionFormats.h"

namespace hvkweb {

namespace {

template <class T>
Json JsonAnswer(const Answer<T>& answer) {
  return answer.Ok() ? Json(answer.value) : Json(nullptr);
}

// One member per id, its value from `pick`.
template <class Pick>
Json PerId(const VersionReport& report, Pick pick) {
  Json members = Json::object();
  for (const IdAnswers& answers : report.ids) members[answers.id] = pick(answers);
  return members;
}

}  // namespace

std::string FormatVersionsJson(const VersionReport& report) {
  Json errors = Json::object();
  for (const auto& [query, hr] : FailedQueries(report)) errors[query] = HexCode(hr);

  Json json = Json::object();
  json["populate"] = HexCode(report.populate);
  json["versions"] = PerId(report, [](const IdAnswers& a) { return JsonAnswer(a.versions); });
  json["firstVersionOfGraph"] =
      PerId(report, [](const IdAnswers& a) { return JsonAnswer(a.firstVersionOfGraph); });
  json["isFirstVersion"] = PerId(report, [](const IdAnswers& a) { return JsonAnswer(a.isFirstVersion); });
  json["allFirstVersions"] = JsonAnswer(report.allFirstVersions);
  json["errors"] = std::move(errors);
  return JsonLine(json) + "\n";
}

}  // namespace hvkweb

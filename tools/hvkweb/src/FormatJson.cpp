#include <utility>

#include "Errors.h"
#include "JsonText.h"
#include "VersionFormats.h"

namespace hvkweb {

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// {"name": value, ...}; the values are JSON texts already.
std::string JsonObject(const Members& members) {
  std::string object = "{";
  for (std::size_t i = 0; i < members.size(); ++i)
    object += (i == 0 ? "" : ", ") + JsonQuote(members[i].first) + ": " + members[i].second;
  return object + "}";
}

template <class T, class Show>
std::string JsonAnswer(const Answer<T>& answer, Show show) {
  return answer.Ok() ? show(answer.value) : "null";
}

std::string JsonBool(bool value) { return value ? "true" : "false"; }

// One member per id, its value from `pick`.
template <class Pick>
std::string PerId(const VersionReport& report, Pick pick) {
  Members members;
  for (const IdAnswers& answers : report.ids) members.emplace_back(answers.id, pick(answers));
  return JsonObject(members);
}

}  // namespace

std::string FormatVersionsJson(const VersionReport& report) {
  Members errors;
  for (const auto& [query, hr] : FailedQueries(report)) errors.emplace_back(query, JsonQuote(HexCode(hr)));

  const Members members = {
      {"populate", JsonQuote(HexCode(report.populate))},
      {"versions", PerId(report, [](const IdAnswers& a) { return JsonAnswer(a.versions, JsonStringArray); })},
      {"firstVersionOfGraph", PerId(report,
                                    [](const IdAnswers& a) {
                                      return JsonAnswer(a.firstVersionOfGraph,
                                                        [](const std::string& id) { return JsonQuote(id); });
                                    })},
      {"isFirstVersion",
       PerId(report, [](const IdAnswers& a) { return JsonAnswer(a.isFirstVersion, JsonBool); })},
      {"allFirstVersions", JsonAnswer(report.allFirstVersions, JsonStringArray)},
      {"errors", JsonObject(errors)},
  };
  return JsonObject(members) + "\n";
}

}  // namespace hvkweb

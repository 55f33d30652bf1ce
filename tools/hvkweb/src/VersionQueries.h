// The version questions that hvkweb asks the module's version service, and its answers.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AncestorLinks.h"
#include "QORResult.h"
#include "TextList.h"

namespace hvkweb {

// One query's result code and, when it succeeded, its value.
template <class T>
struct Answer {
  HRESULT hr = E_FAIL;
  T value{};
  bool Ok() const { return SUCCEEDED(hr); }
};

// The answers about one physical id.
struct IdAnswers {
  std::string id;
  // GetAllVersions: every version of the id's graph.
  Answer<TextList> versions;
  // GetFirstVersions: the first version of the id's graph.
  Answer<std::string> firstVersionOfGraph;
  // IsFirstVersion: whether the id's version has no ancestor.
  Answer<bool> isFirstVersion;
};

struct VersionReport {
  // PopulateModelVersionInfo: ok, or the code of the population that ended it.
  HRESULT populate = E_FAIL;
  std::vector<IdAnswers> ids;
  // GetAllFirstVersions: every stored version without ancestor.
  Answer<TextList> allFirstVersions;
  // From the answer that the population received; no query tells them.
  std::vector<AncestorLink> ancestors;
};

// Why `id` cannot be asked about (it would break the request body, which carries ids
// as they are); empty when it can.
std::string CheckPhysicalId(std::string_view id);

// One PopulateModelVersionInfo of the service for `ids`, that is one request; answers its code.
using PopulateRequest = std::function<HRESULT(std::span<const std::string* const> ids)>;
// Populates the service with `ids` in as many requests as it chooses, all on the same
// service (which passes over the versions it stores already); answers ok or the code of
// the population that ended it.
using Population =
    std::function<HRESULT(const std::vector<const std::string*>& ids, const PopulateRequest& request)>;

// All ids in one request.
HRESULT PopulateAtOnce(const std::vector<const std::string*>& ids, const PopulateRequest& request);

// Makes a version service through the object model, populates it with `ids` as
// `population` does and then asks every question once, the per-id ones of objects made
// by the platform's PLM object factory. Repeated ids are asked about once. Fails only
// when no service can be made.
HRESULT QueryVersions(const std::vector<std::string>& ids, VersionReport& report,
                      const Population& population = PopulateAtOnce);

// The failed queries about one id in the order they were asked, named by the query alone,
// with their codes.
std::vector<std::pair<std::string, HRESULT>> FailedQueriesOf(const IdAnswers& answers);

// The failed queries in the order they were asked, named "<query>:<id>" (and
// "GetAllFirstVersions" alone), with their codes.
std::vector<std::pair<std::string, HRESULT>> FailedQueries(const VersionReport& report);

}  // namespace hvkweb

// A fixture around one version service made through the object model, with helper verbs
// to populate it live (the suite's mock server) or by replay, and to read its answers.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "PlmServerFixture.h"
#include "QORESCTraceServices.h"
#include "QORIHvkModelVersionService.h"
#include "QOROmxSR.h"
#include "QORPLMID.h"
#include "TestEnv.h"
#include "VersionGraphBody.h"

// Physical ids as the service takes them.
QOROmxArray<QORUnicodeString> Ids(std::initializer_list<const char*> ids);
// References made with the platform's PLM object factory, one per physical id.
QOROmxBaseVector References(std::initializer_list<const char*> ids);
// The physical ids of identifiers.
std::vector<std::string> PhysicalIds(const QOROmxArray<QORPLMID>& ids);
// The suite server's answer for p2 and p4, to replay.
extern const char* const kAnswerForP2AndP4;

class VersionServiceTest : public PlmServerFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Populates from `answer` by replay, as if the server answered it with status `code`.
  HRESULT PopulateByReplay(std::initializer_list<const char*> ids, const std::string& answer,
                           const std::string& code = "200");
  // Makes m_replayDir's simulator file answer `answer`, with status `code`, to the request
  // for `ids`.
  void WriteSimulatorFile(std::initializer_list<const char*> ids, const std::string& answer,
                          const std::string& code = "200") const;

  // Query results as physical ids; the code goes to *hr when given.
  std::vector<std::string> AllVersions(const char* id, HRESULT* hr = nullptr);
  std::vector<std::string> AllFirstVersions(HRESULT* hr = nullptr);
  std::vector<std::string> FirstVersions(std::initializer_list<const char*> ids, HRESULT* hr = nullptr);

  // The (function, condition) of every trace since the test started.
  static std::vector<std::pair<std::string, std::string>> Traces();

  QOROmxSR<QORIHvkModelVersionService> m_service;
  TempDir m_replayDir;
};

// Population of the version table: the request the service sends, the answers it parses
// and the objects it converts.
#include <gtest/gtest.h>

#include <simdjson.h>

#include <map>

#include "QORAllocationHooks.h"
#include "QORIHvkWebManager.h"
#include "QOROmxSR.h"
#include "QORPLMObjectFactory.h"
#include "QORPLMTestObjects.h"
#include "VersionServiceFixture.h"

namespace {

using Traced = std::vector<std::pair<std::string, std::string>>;

// Drives PopulateModelVersionInfo from objects or ids to the stored table: objects become ids,
// unknown ids go out in one POST to the mock server, and the answer is parsed into rows that
// AllVersions, FirstVersions and AllFirstVersions then read back. PopulateByReplay feeds a given
// answer in instead. Failures are judged by HRESULT and by the exact traces, each a pair of
// function and condition text. Rows stay in the service until ClearAllModelVersionServiceData, so
// tests that reuse ids over several cases clear it first.
const char* const kFnConvert = "QOREHvkModelVersionService::m_ConvertListofAllObjectsToPLMID";
const char* const kFnPopulate = "QOREHvkModelVersionService::PopulateModelVersionInfo";
const char* const kFnFromWeb = "QOREHvkModelVersionService::m_PopulateAllObjectFromWeb";
// One condition covers a failed call, a code other than 200 and empty content, so the trace alone
// does not tell which it was. The 2 is Compare's answer for identical text. The text is matched
// character by character, so a change of the service's expression has to be repeated here.
const char* const kAnswerRefused =
    "((((HRESULT)(hr)) < 0) || 2 != usCode.Compare(\"200\") || usJsonOutputContent.IsEmpty())";

// Two graphs, V2 listed in both, V3 with two ancestors.
const char* const kSharedVersionAnswer =
    R"({"graphs":[)"
    R"({"item":{"vid":"G1","type":"x"},"versions":[{"id":"V1"},)"
    R"({"id":"V2","ancestors":[{"id":"V1","semantic":"S1"}]},)"
    R"({"id":"V3","ancestors":[{"id":"V2","semantic":"S2"},{"id":"V1","semantic":"S3"}]}]},)"
    R"({"item":{"vid":"G2"},"versions":[{"id":"V2","ancestors":[{"id":"V1","semantic":"S1"}]},)"
    R"({"id":"W1"}]}]})";

class PopulationTest : public VersionServiceTest {};

TEST_F(PopulationTest, ObjectsGoOutInOneRequestAndQueriesAnswerFromTheTable) {
  ASSERT_EQ(m_service->PopulateModelVersionInfo(References({"p2", "p4"})), S_OK);
  const auto requests = Server().Requests();
  // The GET is the CSRF exchange that goes ahead of the POST.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].body, VersionGraphBody({"p2", "p4"}));
  EXPECT_EQ(requests[1].Header("Accept"), "application/json");

  // Asking for p2 alone brings its whole graph, so p1 and p3 are stored too.
  EXPECT_EQ(AllVersions("p2"), (std::vector<std::string>{"p1", "p2", "p3"}));
  // Neither graph was asked for by p1, yet p1 appears as a first version because the answer
  // carried it.
  EXPECT_EQ(AllFirstVersions(), (std::vector<std::string>{"p1", "p4"}));
  EXPECT_TRUE(Traces().empty());
}

TEST_F(PopulationTest, RequestBodies) {
  // Far longer than the usual ids that the body makes room for at first.
  const std::string longA(200, 'a');
  const std::string longB(300, 'b');
  const std::string longC = longA + "c";
  // Bytes to escape at the ends of the sixteen-byte blocks that the escape test reads: in a
  // block of their own and in a last block that overlaps the one before.
  const std::string quoteAt15 = std::string(15, 'q') + "\"";
  // Seventeen bytes: the last block reads bytes 1 to 16, and the backslash is its final byte.
  const std::string backslashAt16 = std::string(16, 's') + "\\";
  // Thirty-three bytes: two full blocks, then a last one over bytes 17 to 32 that ends on the
  // newline.
  const std::string newlineAt32 = std::string(32, 'n') + "\n";
  // Forty bytes with the tab at 20, inside the second block and before the last one, which starts
  // at 24.
  const std::string tabAt20 = std::string(20, 't') + "\t" + std::string(19, 't');
  struct Case {
    const char* name;
    // Ids populated before the request under test. The server answers with whole graphs, so
    // storing "p1" also makes p2 and p3 known.
    std::vector<const char*> stored;
    QOROmxArray<QORUnicodeString> ids;
    std::string body;
  };
  // The body keeps the order in which ids first appear and leaves out repeats, empty ids and
  // stored ones. In the first row p5 is stored and the second p1 is a repeat, which leaves p1 and
  // p2. Ids are compared whole: "p1" still goes out after "p12", and "id" although the opening
  // text contains it.
  const Case cases[] = {
      {"duplicates and stored ids left out", {"p5"}, Ids({"p1", "p2", "p1", "p5"}),
       VersionGraphBody({"p1", "p2"})},
      {"every id stored", {"p1"}, Ids({"p2", "p3", "p1"}), "{ \"graphRequests\":[] }"},
      {"an id inside another id or the opening text", {}, Ids({"p12", "p1", "graphRequests", "id"}),
       VersionGraphBody({"p12", "p1", "graphRequests", "id"})},
      {"separators stay apart from the ids", {}, Ids({"a}{b", "c"}), VersionGraphBody({"a}{b", "c"})},
      {"empty ids left out", {}, Ids({"", "p1", ""}), VersionGraphBody({"p1"})},
      {"only an empty id", {}, Ids({""}), "{ \"graphRequests\":[] }"},
      {"special characters escaped", {}, Ids({"q\"1", "b\\s", "t\tab"}),
       R"({ "graphRequests":[{"id": "q\"1"},{"id": "b\\s"},{"id": "t\u0009ab"}] })"},
      {"ids longer than the room made for them", {}, Ids({longA.c_str(), longB.c_str(), longA.c_str(), longC.c_str()}),
       VersionGraphBody({longA, longB, longC})},
      {"escapes at the ends of blocks", {},
       Ids({quoteAt15.c_str(), backslashAt16.c_str(), newlineAt32.c_str(), tabAt20.c_str()}),
       VersionGraphBody({std::string(15, 'q') + "\\\"", std::string(16, 's') + "\\\\",
                         std::string(32, 'n') + "\\u000a", std::string(20, 't') + "\\u0009" + std::string(19, 't')})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, ids stored by an earlier row would be missing from the next body.
    ASSERT_EQ(m_service->ClearAllModelVersionServiceData(), S_OK);
    for (const char* id : c.stored) ASSERT_EQ(m_service->PopulateModelVersionInfo(Ids({id})), S_OK);
    // Drops the posts that stored the ids, so that the only one left is the one under test.
    Server().ClearRequests();
    EXPECT_EQ(m_service->PopulateModelVersionInfo(c.ids), S_OK);
    const auto posts = Posts();
    // The request is sent even when no id is left to ask for.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, c.body);
    // A second check, independent of the expected text: the escaped body must be valid JSON.
    // simdjson reads beyond the end of its input, which is why the text goes into a padded_string.
    simdjson::dom::parser parser;
    EXPECT_EQ(parser.parse(simdjson::padded_string(posts[0].body)).error(), simdjson::SUCCESS);
  }
}

TEST_F(PopulationTest, IdWithQuoteIsRequestedAnsweredAndStored) {
  mockplm::Options options;
  options.securityContext = "ctx-quote";
  // A graph whose vid and both version ids contain a quote, the second version having the first as
  // its ancestor. So the quote has to survive both the escaping of the request and the parsing of
  // the answer.
  options.dataset.graphs.push_back({"g\"q", {{"q\"1", {}}, {"q\"2", {{"q\"1", "S"}}}}});
  mockplm::MockPlmServer server(options);
  ASSERT_TRUE(server.Start());
  // The fixture's connection has to go before the new one is registered, so that the request
  // reaches this server and not the fixture's.
  ForgetConnections();
  ConnectionParams params = Params();
  params.port = std::to_string(server.Port());
  params.securityContext = "ctx-quote";
  RegisterPLM1(params);

  // Only the second version is asked for; the first must arrive with the graph.
  ASSERT_EQ(m_service->PopulateModelVersionInfo(Ids({"q\"2"})), S_OK);
  EXPECT_EQ(AllVersions("q\"2"), (std::vector<std::string>{"q\"1", "q\"2"}));
  EXPECT_EQ(AllFirstVersions(), (std::vector<std::string>{"q\"1"}));
}

TEST_F(PopulationTest, KnownIdsAreNotRequestedAgainUntilCleared) {
  ASSERT_EQ(m_service->PopulateModelVersionInfo(Ids({"p1"})), S_OK);
  // p3 was stored with the graph of p1, so this call has nothing to ask for and its body lists no
  // ids.
  ASSERT_EQ(m_service->PopulateModelVersionInfo(Ids({"p3"})), S_OK);
  ASSERT_EQ(m_service->ClearAllModelVersionServiceData(), S_OK);
  // After the clear p3 is unknown again and is requested by its own id.
  ASSERT_EQ(m_service->PopulateModelVersionInfo(Ids({"p3"})), S_OK);
  const auto posts = Posts();
  ASSERT_EQ(posts.size(), 3u);
  EXPECT_EQ(posts[0].body, VersionGraphBody({"p1"}));
  EXPECT_EQ(posts[1].body, "{ \"graphRequests\":[] }");
  EXPECT_EQ(posts[2].body, VersionGraphBody({"p3"}));
  EXPECT_EQ(AllVersions("p1"), (std::vector<std::string>{"p1", "p2", "p3"}));
}

TEST_F(PopulationTest, RefusedAnswersAreNotParsed) {
  struct Case {
    const char* name;
    mockplm::Fault fault;
    std::string condition;
  };
  auto status = [](int code) {
    // The body is a well-formed answer that would store p1 if it were parsed, so the empty table
    // below proves that the status was checked first.
    return mockplm::Fault::ForcedStatus(code, R"({"graphs":[{"item":{"vid":"g1"},"versions":[{"id":"p1"}]}]})");
  };
  // The last row has status 200 and some content, so it passes the check of the answer and fails
  // only in the parser, which leaves a different condition in the trace.
  const Case cases[] = {
      {"201", status(201), kAnswerRefused},
      {"204", status(204), kAnswerRefused},
      {"500", status(500), kAnswerRefused},
      {"200 with empty content", mockplm::Fault::EmptyBody(), kAnswerRefused},
      {"not JSON", mockplm::Fault::NotJson(), "(((HRESULT)(hr)) < 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QORESCTraceServices::ClearTraces();
    Server().SetFault(c.fault);
    // p1 is never stored by a refused answer, so each row really sends its request.
    EXPECT_EQ(m_service->PopulateModelVersionInfo(Ids({"p1"})), E_FAIL);
    EXPECT_EQ(Traces(), (Traced{{kFnFromWeb, c.condition}}));
    // Starts as success, so that the failure expected for an empty table must be written by the
    // query.
    HRESULT hr = S_OK;
    EXPECT_TRUE(AllFirstVersions(&hr).empty());
    EXPECT_EQ(hr, E_FAIL);
  }
}

TEST_F(PopulationTest, FailuresBeforeTheAnswer) {
  // No connection: the exchange fails.
  ForgetConnections();
  EXPECT_EQ(m_service->PopulateModelVersionInfo(Ids({"p1"})), E_FAIL);
  EXPECT_EQ(Traces(), (Traced{{kFnFromWeb, "(((HRESULT)(hr)) < 0)"}}));

  // No web manager can be made.
  QORHvkReleaseThreadWebManager();
  QORESCTraceServices::ClearTraces();
  QORAllocationHooks::FailAllAllocations(true);
  // The result is held in a variable and judged after allocations work again, because the test
  // framework's own reporting allocates too.
  const HRESULT hr = m_service->PopulateModelVersionInfo(Ids({"p1"}));
  QORAllocationHooks::FailAllAllocations(false);
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_EQ(Traces(), (Traced{{kFnFromWeb, "!srWebManager"}}));

  // Empty arguments: no trace, no request.
  QORESCTraceServices::ClearTraces();
  // Both overloads refuse an empty list with E_INVALIDARG rather than E_FAIL.
  EXPECT_EQ(m_service->PopulateModelVersionInfo(QOROmxArray<QORUnicodeString>()), E_INVALIDARG);
  EXPECT_EQ(m_service->PopulateModelVersionInfo(QOROmxBaseVector()), E_INVALIDARG);
  EXPECT_TRUE(Traces().empty());
  // Requests were not cleared during the test, so this covers all the calls above: none of them
  // reached the server.
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(PopulationTest, ObjectConversionFailures) {
  const QOROmxSR<QORBaseUnknown> good = QORPLMObjectFactory::MakeReference("p1");
  struct Case {
    const char* name;
    QOROmxSR<QORBaseUnknown> object;
    const char* condition;
  };
  const Case cases[] = {
      {"null item", QOROmxSR<QORBaseUnknown>(), "!srUnkObject"},
      {"neither reference, occurrence nor instance", QORPLMTestObjects::MakePlainObject(),
       "!qiPLMCompo"},
      {"reference without component", QORPLMTestObjects::MakeReferenceWithoutComponent(),
       "!qiPLMCompo"},
      {"occurrence leading nowhere", QORPLMObjectFactory::MakeOccurrence(nullptr), "!qiPLMCompo"},
      {"component without identificator", QORPLMTestObjects::MakeComponentWithoutIdentificator(),
       "(((HRESULT)(hr)) < 0) || !srAdpID"},
      {"identificator that fails", QORPLMTestObjects::MakeReferenceWithFailingIdentificator(),
       "(((HRESULT)(hr)) < 0)"},
      {"empty physical id", QORPLMObjectFactory::MakeReference(""), "usPlmId.IsEmpty()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QORESCTraceServices::ClearTraces();
    // A good object comes first, so the row also shows that one bad item fails the whole list and
    // that the id already converted is not sent.
    QOROmxBaseVector objects;
    (void)objects._Append(good.get());
    (void)objects._Append(c.object.get());
    EXPECT_EQ(m_service->PopulateModelVersionInfo(objects), E_FAIL);
    // Two traces in order: the conversion names the exact cause, then its caller reports that the
    // list could not be made.
    EXPECT_EQ(Traces(), (Traced{{kFnConvert, c.condition},
                                {kFnPopulate, "(((HRESULT)(hr)) < 0) || (0 >= listArrayofPlmId.Size())"}}));
  }
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(PopulationTest, OccurrencesAndInstancesLeadToTheirReferences) {
  const QOROmxSR<QORBaseUnknown> p1 = QORPLMObjectFactory::MakeReference("p1");
  const QOROmxSR<QORBaseUnknown> p4 = QORPLMObjectFactory::MakeReference("p4");
  QOROmxBaseVector objects;
  (void)objects._Append(QORPLMObjectFactory::MakeOccurrence(p1.get()).get());
  (void)objects._Append(QORPLMObjectFactory::MakeInstance(p4.get()).get());
  // Both an occurrence and an instance: the occurrence's reference counts.
  (void)objects._Append(QORPLMObjectFactory::MakeOccurrenceAndInstance(p4.get(), p1.get()).get());
  ASSERT_EQ(m_service->PopulateModelVersionInfo(objects), S_OK);
  const auto posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  // The ids follow the order of the objects: p1 reached through the occurrence, p4 through the
  // instance.
  EXPECT_EQ(posts[0].body, VersionGraphBody({"p1", "p4"}));
}

// Answers replayed from a file: what the parser makes of each.
TEST_F(PopulationTest, ParsingAnswers) {
  struct Case {
    const char* name;
    std::string answer;
    HRESULT hr;
    // Each probed id's graph, as GetAllVersions gives it; empty when not stored.
    std::map<std::string, std::vector<std::string>> graphs;
    // Versions without ancestors, in the order in which the answer lists them.
    std::vector<std::string> firstVersions;
  };
  // A fault ends the parsing, but rows stored before it stay: with V1, a version without id, then
  // V3, the call fails, V1 is kept and V3 is never reached. Order comes from the answer, not from
  // ancestry: when V1 is listed before its ancestor V0, the graph reads V1, V0 while the first
  // version is V0. An ancestors member that is present but empty is a fault, whereas a missing one
  // marks a first version.
  const Case cases[] = {
      {"two graphs sharing V2, V3 with two ancestors", kSharedVersionAnswer, S_OK,
       {{"V1", {"V1", "V2", "V3"}}, {"W1", {"W1"}}},
       {"V1", "W1"}},
      {"no graphs", R"({"graphs":[]})", S_OK, {{"V1", {}}}, {}},
      {"a graph without versions is passed over",
       R"({"graphs":[{"item":{"vid":"G0"},"versions":[]},{"item":{"vid":"G1"},"versions":[{"id":"V1"}]}]})",
       S_OK, {{"V1", {"V1"}}}, {"V1"}},
      {"the third graph lacks its item",
       R"({"graphs":[{"item":{"vid":"G1"},"versions":[{"id":"V1"}]},{"item":{"vid":"G2"},"versions":[{"id":"W1"}]},{"versions":[{"id":"X1"}]}]})",
       E_FAIL, {{"V1", {"V1"}}, {"W1", {"W1"}}, {"X1", {}}}, {"V1", "W1"}},
      {"an item without vid",
       R"({"graphs":[{"item":{"vid":"G1"},"versions":[{"id":"V1"}]},{"item":{},"versions":[]}]})",
       E_FAIL, {{"V1", {"V1"}}}, {"V1"}},
      {"a graph without versions member", R"({"graphs":[{"item":{"vid":"G1"}}]})", E_FAIL, {}, {}},
      {"a version without id",
       R"({"graphs":[{"item":{"vid":"G1"},"versions":[{"id":"V1"},{"name":"x"},{"id":"V3"}]}]})",
       E_FAIL, {{"V1", {"V1"}}, {"V3", {}}}, {"V1"}},
      {"a first ancestor without semantic",
       R"({"graphs":[{"item":{"vid":"G1"},"versions":[{"id":"V1"},{"id":"V2","ancestors":[{"id":"V1"}]}]}]})",
       E_FAIL, {{"V1", {"V1"}}, {"V2", {}}}, {"V1"}},
      {"an empty ancestors array",
       R"({"graphs":[{"item":{"vid":"G1"},"versions":[{"id":"V1"},{"id":"V2","ancestors":[]}]}]})",
       E_FAIL, {{"V1", {"V1"}}, {"V2", {}}}, {"V1"}},
      {"not JSON", R"({"graphs":[)", E_FAIL, {{"V1", {}}}, {}},
      {"no graphs member", R"({"items":[]})", E_FAIL, {{"V1", {}}}, {}},
      {"members in another order",
       R"({"graphs":[{"versions":[{"ancestors":[{"semantic":"S1","id":"V0"}],"name":"x","id":"V1"},{"id":"V0"}],"item":{"vid":"G1"}}]})",
       S_OK, {{"V0", {"V1", "V0"}}}, {"V0"}},
      {"a member given twice counts at its first",
       R"({"graphs":[{"item":{"vid":"G1"},"item":{"vid":"G9"},"versions":[{"id":"V1","id":"X9"},)"
       R"({"id":"V2","ancestors":[{"id":"V1","semantic":"S1","id":"X9"}],"ancestors":[]}]}]})",
       S_OK, {{"V1", {"V1", "V2"}}, {"X9", {}}}, {"V1"}},
      {"a version listed again is passed over before its ancestors are read",
       R"({"graphs":[{"item":{"vid":"G1"},"versions":[{"id":"V1"},{"id":"V1","ancestors":[]},)"
       R"({"id":"V2","ancestors":[{"id":"V1","semantic":"S1"}]}]}]})",
       S_OK, {{"V1", {"V1", "V2"}}}, {"V1"}},
      {"an empty id is never taken for a stored one: listed again, its row is refused",
       R"({"graphs":[{"item":{"vid":"G1"},"versions":[{"id":""},{"id":"V1","ancestors":[{"id":"","semantic":"S1"}]},{"id":""},{"id":"V2"}]}]})",
       E_FAIL, {{"V2", {}}}, {}},
      {"numbers are stored as their text",
       R"({"graphs":[{"item":{"vid":42},"versions":[{"id":7},{"id":8,"ancestors":[{"id":7,"semantic":1}]}]}]})",
       S_OK, {{"7", {"7", "8"}}}, {"7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Most rows reuse V1, and a stored version is passed over when listed again, so leftovers
    // would change the next result.
    ASSERT_EQ(m_service->ClearAllModelVersionServiceData(), S_OK);
    // V1 is the id asked for in every row, whatever the answer lists; the rows depend on the
    // answer alone.
    EXPECT_EQ(PopulateByReplay({"V1"}, c.answer), c.hr);
    for (const auto& [id, versions] : c.graphs) {
      SCOPED_TRACE(id);
      EXPECT_EQ(AllVersions(id.c_str()), versions);
    }
    EXPECT_EQ(AllFirstVersions(), c.firstVersions);
  }
}

TEST_F(PopulationTest, TheFirstListingOfAVersionWins) {
  ASSERT_EQ(PopulateByReplay({"V1"}, kSharedVersionAnswer), S_OK);
  // V2 of the second graph was left out: it belongs to G1, as first listed.
  EXPECT_EQ(FirstVersions({"V2", "W1"}), (std::vector<std::string>{"G1", "G2"}));

  // A later answer that lists V1 again in another graph, as a later version, changes nothing.
  ASSERT_EQ(PopulateByReplay({"Z1"}, R"({"graphs":[{"item":{"vid":"G9"},"versions":[)"
                                     R"({"id":"V1","ancestors":[{"id":"Z1","semantic":"S"}]},{"id":"Z1"}]}]})"),
            S_OK);
  EXPECT_EQ(FirstVersions({"V1", "Z1"}), (std::vector<std::string>{"G1", "G9"}));
  // V1 was passed over in G9, which leaves Z1 as its only version.
  EXPECT_EQ(AllVersions("Z1"), (std::vector<std::string>{"Z1"}));
  bool isFirst = false;
  const QOROmxSR<QORBaseUnknown> v1 = QORPLMObjectFactory::MakeReference("V1");
  EXPECT_EQ(m_service->IsFirstVersion(v1.get(), isFirst), S_OK);
  // Had the later listing replaced the first, V1 would have Z1 as an ancestor and would no longer
  // be a first version.
  EXPECT_TRUE(isFirst);
}

TEST_F(PopulationTest, ManyIdsGoInOneRequest) {
  QOROmxArray<QORUnicodeString> ids;
  // All ids differ, id0 to id99999, so none is left out as a repeat and the count in the body must
  // be exact.
  for (int i = 0; i < 100000; ++i) (void)ids.Append(QORUnicodeString("id" + std::to_string(i)));
  ASSERT_EQ(m_service->PopulateModelVersionInfo(ids), S_OK);
  const auto posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  simdjson::dom::parser parser;
  simdjson::dom::element body;
  ASSERT_EQ(parser.parse(simdjson::padded_string(posts[0].body)).get(body), simdjson::SUCCESS);
  // The conversion throws if the member is missing or is no array, which the test framework
  // reports as a failure. simdjson caps the size it answers at 0xFFFFFF, far above this count.
  EXPECT_EQ(simdjson::dom::array(body["graphRequests"]).size(), 100000u);
}

TEST_F(PopulationTest, AnAnswerOfManyVersionsIsStoredWhole) {
  // Builds one chain: v0 has no ancestors and each later version names the one before it, so i = 1
  // adds v1 with the ancestor v0.
  std::string answer = R"({"graphs":[{"item":{"vid":"G"},"versions":[{"id":"v0"})";
  for (int i = 1; i < 100000; ++i) {
    answer += R"(,{"id":"v)" + std::to_string(i) + R"(","ancestors":[{"id":"v)" +
              std::to_string(i - 1) + R"(","semantic":"next"}]})";
  }
  answer += "]}]}";
  ASSERT_EQ(PopulateByReplay({"v0"}, answer), S_OK);
  // Asking by the last version must bring back the whole graph, so a row lost anywhere in the
  // chain would lower the count.
  EXPECT_EQ(AllVersions("v99999").size(), 100000u);
  EXPECT_EQ(AllFirstVersions(), (std::vector<std::string>{"v0"}));
}

TEST_F(PopulationTest, NoSecretInAnyTrace) {
  // A refused answer is used because it makes the service write a trace after the token has been
  // handed out.
  Server().SetFault(mockplm::Fault::ForcedStatus(500, "{}"));
  EXPECT_EQ(m_service->PopulateModelVersionInfo(Ids({"p1"})), E_FAIL);
  // Without a trace the loop below would check nothing and still pass.
  ASSERT_FALSE(Traces().empty());
  const std::string token = Server().LastToken();
  // An empty token would be found at position 0 of every text, so the search is only meaningful
  // with a real one.
  ASSERT_FALSE(token.empty());
  for (const QORTrace& t : QORESCTraceServices::Traces()) {
    // All the text fields of a trace are searched, since a value could be carried in any of them;
    // the line is only a number.
    for (const std::string& text : {t.prefix, t.condition, t.function, t.file}) {
      EXPECT_EQ(text.find(token), std::string::npos);
      EXPECT_EQ(text.find("ctx-test"), std::string::npos);
    }
  }
}

}  // namespace

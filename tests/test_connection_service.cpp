// The connection service: registered repositories and connections, as the web manager
// lists them.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "QORAllocationHooks.h"
#include "QORConnectionServiceSwitch.h"
#include "QORIPLMCompConnection.h"
#include "QORIPLMCompConnectionService.h"
#include "QOROmxSR.h"
#include "QORPLMComponentServices.h"
#include "QORPLMConnectionKeys.h"
#include "QORPLMConnectionParameters.h"
#include "QORPLMRepositoryName.h"
#include "QORRawCollPV.h"

namespace {

using OwnedList = QORRawCollPVHolder<QORIPLMCompConnection>;

// Uses EXPECT because ASSERT returns without a value and so does not compile in a function that
// returns one.
QOROmxOHMap ServerParameters() {
  QOROmxOHMap parameters;
  EXPECT_EQ(parameters.InsertItem(ENV_SERVERNAME, "plm.example"), S_OK);
  EXPECT_EQ(parameters.InsertItem(ENV_SERVERPROTOCOL, "https"), S_OK);
  EXPECT_EQ(parameters.InsertItem(ENV_SERVERPORT, "443"), S_OK);
  EXPECT_EQ(parameters.InsertItem(ENV_URI, "plmapp"), S_OK);
  EXPECT_EQ(parameters.InsertItem(SECURITY_CONTEXT, "ctx"), S_OK);
  return parameters;
}

// Gives each test the connection service with nothing registered. The service is one object for
// the whole process, so whatever a test registers or switches off would otherwise reach the next
// test.
class ConnectionServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QORPLMComponentServices::GetConnectionService(m_service.put()), S_OK);
    ASSERT_TRUE(m_service);
    ASSERT_EQ(m_service->RemoveAllConnections(), S_OK);
  }
  void TearDown() override {
    // Switched on again even if a test stopped halfway, since the next SetUp could not get the
    // service while it is off.
    QORConnectionServiceSwitch::SetConnectionServiceAvailable(true);
    // TearDown also runs after a failed SetUp, when there may be no service to empty.
    if (m_service) (void)m_service->RemoveAllConnections();
  }

  // Lists the connections of `repository`, checks the result code against `expected` and gives the
  // list to the caller, who owns it. The answer is null when the service set the pointer to null.
  OwnedList List(const char* repository, HRESULT expected = S_OK) {
    // Starts at a list that the service cannot have made, so a pointer left untouched is told
    // apart from one set to null.
    QORRawCollPV<QORIPLMCompConnection>* list = &m_sentinel;
    EXPECT_EQ(m_service->GetConnectionsForRepository(QORPLMRepositoryName(repository), &list),
              expected);
    // The sentinel is a member of the fixture, so it must never go into a holder that would
    // release it.
    if (list == &m_sentinel) {
      ADD_FAILURE() << "the list pointer was not set";
      return nullptr;
    }
    return OwnedList(list);
  }

  QOROmxSR<QORIPLMCompConnectionService> m_service;
  QORRawCollPV<QORIPLMCompConnection> m_sentinel;
};

TEST_F(ConnectionServiceTest, UnknownRepositoryGivesNoList) {
  EXPECT_EQ(List("PLM1", E_FAIL), nullptr);
  // A repository can be known without having connections: the answer changes from a failure
  // without a list to S_OK with an empty one.
  ASSERT_EQ(m_service->RegisterRepository(QORPLMRepositoryName("PLM1")), S_OK);
  const OwnedList list = List("PLM1");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(m_service->GetConnectionsForRepository(QORPLMRepositoryName("PLM1"), nullptr),
            E_INVALIDARG);
}

TEST_F(ConnectionServiceTest, ListsConnectionsInRegistrationOrder) {
  const QOROmxOHMap parameters = ServerParameters();
  const QORPLMRepositoryName plm1("PLM1");
  // The statuses 3 and 0 differ so that the order of the listing can be checked, and the null
  // connection lies between them. The one in PLM2 must not be counted for PLM1.
  ASSERT_EQ(m_service->RegisterConnection(plm1, 3, nullptr), S_OK);
  ASSERT_EQ(m_service->RegisterNullConnection(plm1), S_OK);
  ASSERT_EQ(m_service->RegisterConnection(plm1, 0, &parameters), S_OK);
  ASSERT_EQ(m_service->RegisterConnection(QORPLMRepositoryName("PLM2"), 0, nullptr), S_OK);

  const OwnedList list = List("PLM1");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 3);
  ASSERT_NE((*list)[1], nullptr);
  EXPECT_EQ((*list)[1]->GetConnectionStatus(), 3);
  // A null connection keeps its place in the list, so whoever walks it must test each item before
  // using it.
  EXPECT_EQ((*list)[2], nullptr);
  ASSERT_NE((*list)[3], nullptr);
  EXPECT_EQ((*list)[3]->GetConnectionStatus(), 0);

  // A connection registered without parameters is listed all the same; asking for them fails and
  // leaves the holder empty.
  QOROmxSR<QORPLMConnectionParameters> none;
  EXPECT_EQ((*list)[1]->GetConnectionParameters(none.put()), E_FAIL);
  EXPECT_FALSE(none);

  QOROmxSR<QORPLMConnectionParameters> found;
  ASSERT_EQ((*list)[3]->GetConnectionParameters(found.put()), S_OK);
  ASSERT_TRUE(found);
  struct Case {
    const QORUnicodeString* key;
    const char* value;
  };
  // The keys are held by address because they are global objects that outlive the table; each row
  // is one entry of ServerParameters().
  const Case cases[] = {{&ENV_SERVERNAME, "plm.example"}, {&ENV_SERVERPROTOCOL, "https"},
                        {&ENV_SERVERPORT, "443"},         {&ENV_URI, "plmapp"},
                        {&SECURITY_CONTEXT, "ctx"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key->ConvertToChar());
    QORUnicodeString value;
    EXPECT_EQ(found->GetParameterValue(*c.key, value), S_OK);
    EXPECT_EQ(value, QORUnicodeString(c.value));
  }
  EXPECT_EQ(List("PLM2")->Count(), 1);
}

TEST_F(ConnectionServiceTest, MissingParameterFails) {
  QOROmxOHMap parameters;
  EXPECT_EQ(parameters.InsertItem(ENV_SERVERNAME, "plm.example"), S_OK);
  ASSERT_EQ(m_service->RegisterConnection(QORPLMRepositoryName("PLM1"), 0, &parameters), S_OK);
  const OwnedList list = List("PLM1");
  QOROmxSR<QORPLMConnectionParameters> found;
  ASSERT_EQ((*list)[1]->GetConnectionParameters(found.put()), S_OK);
  // Starts with a known text to show that a failed lookup leaves the caller's value as it was,
  // neither cleared nor half written.
  QORUnicodeString value("unchanged");
  EXPECT_EQ(found->GetParameterValue(ENV_SERVERPORT, value), E_FAIL);
  EXPECT_EQ(value, QORUnicodeString("unchanged"));
}

TEST_F(ConnectionServiceTest, EachListingMakesFreshConnections) {
  ASSERT_EQ(m_service->RegisterConnection(QORPLMRepositoryName("PLM1"), 0, nullptr), S_OK);
  const OwnedList first = List("PLM1");
  // Both lists are alive when the addresses are compared. Had the first been released already, its
  // memory could have been used again and two different connections could have had the same
  // address.
  const OwnedList second = List("PLM1");
  EXPECT_NE((*first)[1], (*second)[1]);
  // The caller's change of a parameters map does not reach what was registered.
  QOROmxOHMap parameters = ServerParameters();
  ASSERT_EQ(m_service->RegisterConnection(QORPLMRepositoryName("PLM3"), 0, &parameters), S_OK);
  // Changes the caller's map after the registration; the listing below must still answer 443, so
  // the service keeps its own copy of the values.
  EXPECT_EQ(parameters.InsertItem(ENV_SERVERPORT, "9999"), S_OK);
  QOROmxSR<QORPLMConnectionParameters> found;
  // The list is a temporary that goes at the end of this statement, while found is used after it:
  // the parameters must outlive the list they came from.
  ASSERT_EQ((*List("PLM3"))[1]->GetConnectionParameters(found.put()), S_OK);
  QORUnicodeString port;
  EXPECT_EQ(found->GetParameterValue(ENV_SERVERPORT, port), S_OK);
  EXPECT_EQ(port, QORUnicodeString("443"));
}

TEST_F(ConnectionServiceTest, RemoveAllForgetsRepositories) {
  ASSERT_EQ(m_service->RegisterConnection(QORPLMRepositoryName("PLM1"), 0, nullptr), S_OK);
  ASSERT_EQ(m_service->RemoveAllConnections(), S_OK);
  // The repository itself is forgotten, not only its connections, or this would be S_OK with an
  // empty list.
  EXPECT_EQ(List("PLM1", E_FAIL), nullptr);
}

TEST_F(ConnectionServiceTest, FailedAllocationGivesNoList) {
  ASSERT_EQ(m_service->RegisterConnection(QORPLMRepositoryName("PLM1"), 0, nullptr), S_OK);
  ASSERT_EQ(m_service->RegisterConnection(QORPLMRepositoryName("PLM1"), 0, nullptr), S_OK);
  // The second allocation from here on fails. With two connections registered, the listing has
  // already made something when it stops, and it must answer with no list rather than a shorter
  // one.
  QORAllocationHooks::FailAllocationNumber(2);
  EXPECT_EQ(List("PLM1", E_OUTOFMEMORY), nullptr);
  // Zero turns the failure off again, so that it cannot strike an allocation made later.
  QORAllocationHooks::FailAllocationNumber(0);
}

TEST_F(ConnectionServiceTest, UnavailableServiceIsRefused) {
  QORConnectionServiceSwitch::SetConnectionServiceAvailable(false);
  // A plain copy of the pointer, not null to begin with, so the check below proves that the
  // refused call cleared it. It owns no reference, so nothing is lost when it is overwritten.
  QORIPLMCompConnectionService* service = m_service.get();
  EXPECT_EQ(QORPLMComponentServices::GetConnectionService(&service), E_FAIL);
  EXPECT_EQ(service, nullptr);
  QORConnectionServiceSwitch::SetConnectionServiceAvailable(true);
  QOROmxSR<QORIPLMCompConnectionService> again;
  EXPECT_EQ(QORPLMComponentServices::GetConnectionService(again.put()), S_OK);
  // Switching the service off and on does not make a new one: the same object comes back, with
  // whatever was registered in it.
  EXPECT_EQ(again.get(), m_service.get());
  EXPECT_EQ(QORPLMComponentServices::GetConnectionService(nullptr), E_INVALIDARG);
}

TEST_F(ConnectionServiceTest, ServiceAnswersItsInterfaces) {
  QOROmxSR<QORIPLMCompConnectionService> same;
  // The interface pointer must be the very object that was asked, so the comparison below is of
  // addresses.
  EXPECT_EQ(m_service->QueryInterface(QORIPLMCompConnectionService::ClassId(), same.put_void()),
            S_OK);
  EXPECT_EQ(same.get(), m_service.get());
  EXPECT_STREQ(m_service->GetTypeName(), "QORIPLMCompConnectionService");

  ASSERT_EQ(m_service->RegisterConnection(QORPLMRepositoryName("PLM1"), 0, nullptr), S_OK);
  const OwnedList list = List("PLM1");
  QOROmxSR<QORIPLMCompConnection> connection;
  EXPECT_EQ((*list)[1]->QueryInterface(QORIPLMCompConnection::ClassId(), connection.put_void()),
            S_OK);
  EXPECT_EQ(connection.get(), (*list)[1]);
}

TEST_F(ConnectionServiceTest, ThreadsRegisterAndListTogether) {
  // Eight threads with 50 rounds each register in the same repository while the others list it, so
  // the final count must be 400; a lost registration would lower it.
  constexpr int kThreads = 8;
  constexpr int kEach = 50;
  const QOROmxOHMap parameters = ServerParameters();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Capturing by reference is possible because the threads are joined before the test ends, and
    // parameters is only read.
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        EXPECT_EQ(m_service->RegisterConnection(QORPLMRepositoryName("PLM1"), i, &parameters),
                  S_OK);
        QORRawCollPV<QORIPLMCompConnection>* list = nullptr;
        // The length is not checked, since it depends on how far the other threads have come; only
        // the call's success is certain here.
        EXPECT_EQ(m_service->GetConnectionsForRepository(QORPLMRepositoryName("PLM1"), &list),
                  S_OK);
        // The list belongs to the caller, and this raw pointer has no holder, so it is released by
        // hand in each round.
        QORRawCollPVReleaser<QORIPLMCompConnection>()(list);
      }
    });
  }
  // The count below is exact only once every thread has finished registering.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(List("PLM1")->Count(), kThreads * kEach);
}

}  // namespace

// The connection service. It keeps plain data only and makes fresh connection objects at
// each listing, so nothing it holds between calls counts as a live component.
#include "QORConnectionServiceSwitch.h"
#include "QORIPLMCompConnection.h"
#include "QORIPLMCompConnectionService.h"
#include "QORInterfaceMeta.h"
#include "QORNoDestructor.h"
#include "QORNoThrow.h"
#include "QOROmxSR.h"
#include "QORPLMComponentServices.h"
#include "QORPLMConnectionKeys.h"
#include "QORPLMConnectionParameters.h"
#include "QORPLMRepositoryName.h"
#include "QORRawCollPV.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

const QORUnicodeString ENV_SERVERNAME("ENV_SERVERNAME");
const QORUnicodeString ENV_SERVERPROTOCOL("ENV_SERVERPROTOCOL");
const QORUnicodeString ENV_SERVERPORT("ENV_SERVERPORT");
const QORUnicodeString ENV_URI("ENV_URI");
const QORUnicodeString SECURITY_CONTEXT("SECURITY_CONTEXT");

namespace {

constexpr IID kIID_QORIPLMCompConnection = {
    0x2b9d6e30, 0x1f47, 0x4a8c, {0xb2, 0x20, 0x7e, 0x31, 0x95, 0x1c, 0x42, 0x01}};
constexpr IID kIID_QORIPLMCompConnectionService = {
    0x2b9d6e30, 0x1f47, 0x4a8c, {0xb2, 0x20, 0x7e, 0x31, 0x95, 0x1c, 0x42, 0x02}};

// A yes or no that guards no other data, so relaxed loads and stores are enough.
std::atomic<bool> g_serviceAvailable{true};

// What a registered connection is; an empty optional stands for a null element.
struct ConnectionData {
  int status;
  // Empty when the connection was registered with null parameters. That differs from an empty map:
  // GetConnectionParameters then answers E_FAIL instead of handing out an object without values.
  std::optional<QOROmxOHMap> parameters;
};
using ConnectionList = std::vector<std::optional<ConnectionData>>;
using Repositories = std::map<std::string, ConnectionList>;

// The calling thread's own repositories; no other thread touches them.
Repositories& ThreadRepositories() {
  thread_local Repositories own;
  return own;
}

ConnectionData DataOf(int status, const QOROmxOHMap* parameters) {
  ConnectionData data{status, std::nullopt};
  if (parameters != nullptr) data.parameters = *parameters;
  return data;
}

// One listed connection. Its status and parameters object are fixed when it is made, so later
// changes to the service's lists do not reach connections a caller already holds.
class Connection final : public QORIPLMCompConnection {
 public:
  Connection(int status, QOROmxSR<QORPLMConnectionParameters> parameters)
      : m_status(status), m_parameters(std::move(parameters)) {}

  QORMetaClass* GetMetaClass() const override { return MetaObject(); }
  int GetConnectionStatus() override { return m_status; }
  HRESULT GetConnectionParameters(QORPLMConnectionParameters** out) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = QOROmxSR<QORPLMConnectionParameters>(m_parameters).detach();
    return *out ? S_OK : E_FAIL;
  }

 private:
  int m_status;
  QOROmxSR<QORPLMConnectionParameters> m_parameters;
};

// A new connection object with one reference; null when an allocation fails.
QORIPLMCompConnection* NewConnection(const ConnectionData& data) {
  QOROmxSR<QORPLMConnectionParameters> parameters;
  if (data.parameters) {
    // Each listing builds its own parameters object from the stored map, so connections from two
    // listings share none.
    parameters = QOROmxSR<QORPLMConnectionParameters>(new QORPLMConnectionParameters(*data.parameters));
    if (!parameters) return nullptr;
  }
  return QOROmxSR<QORIPLMCompConnection>(new Connection(data.status, std::move(parameters)))
      .detach();
}

// Keeps two sets of repositories: the process's in m_repositories, under m_mutex, and one for each
// thread in ThreadRepositories, without a lock. Registering only records ConnectionData; the
// objects are made in GetConnectionsForRepository, by way of Connections, MakeList and
// NewConnection.
class ConnectionService final : public QORIPLMCompConnectionService {
 public:
  ConnectionService() {
    // Lives for the process: never counted live, never released to zero.
    MarkProcessLifetime();
    AddRef();
  }

  QORMetaClass* GetMetaClass() const override { return MetaObject(); }

  // An unknown repository gives E_FAIL, while one registered without connections gives S_OK and an
  // empty list. On failure the caller's pointer stays null.
  HRESULT GetConnectionsForRepository(const QORPLMRepositoryName& repository,
                                      QORRawCollPV<QORIPLMCompConnection>** list) override {
    if (list == nullptr) return E_INVALIDARG;
    *list = nullptr;
    return QORNoThrow([&] {
      std::optional<ConnectionList> connections = Connections(repository);
      if (!connections) return E_FAIL;
      return MakeList(*connections, list);
    });
  }

  HRESULT RegisterRepository(const QORPLMRepositoryName& repository) override {
    return QORNoThrow([&] {
      std::lock_guard lock(m_mutex);
      // Registering a name again leaves the connections it already has.
      m_repositories.try_emplace(repository.Name().Str());
      return S_OK;
    });
  }

  HRESULT RegisterConnection(const QORPLMRepositoryName& repository, int status,
                             const QOROmxOHMap* parameters) override {
    return QORNoThrow([&] {
      Add(repository, DataOf(status, parameters));
      return S_OK;
    });
  }

  HRESULT RegisterNullConnection(const QORPLMRepositoryName& repository) override {
    return QORNoThrow([&] {
      Add(repository, std::nullopt);
      return S_OK;
    });
  }

  HRESULT RemoveAllConnections() override {
    std::lock_guard lock(m_mutex);
    // The repository names go too, so a later listing answers E_FAIL until one is registered
    // again. What threads registered for themselves stays.
    m_repositories.clear();
    return S_OK;
  }

  HRESULT RegisterThreadConnection(const QORPLMRepositoryName& repository, int status,
                                   const QOROmxOHMap* parameters) override {
    return QORNoThrow([&] {
      // The first connection creates the thread's entry, and from then on that entry hides the
      // process's list for this repository on this thread.
      ThreadRepositories()[repository.Name().Str()].push_back(DataOf(status, parameters));
      return S_OK;
    });
  }

  HRESULT RemoveThreadConnections() override {
    // Only the calling thread's entries go; its listings then fall back to the process's
    // repositories.
    ThreadRepositories().clear();
    return S_OK;
  }

 private:
  // Creates the repository when it is new, so RegisterRepository is needed only for one that shall
  // have no connections. Duplicates are kept, in the order they were registered.
  void Add(const QORPLMRepositoryName& repository, std::optional<ConnectionData> data) {
    std::lock_guard lock(m_mutex);
    m_repositories[repository.Name().Str()].push_back(std::move(data));
  }

  // A copy, so that no lock is held while objects are made.
  std::optional<ConnectionList> Connections(const QORPLMRepositoryName& repository) const {
    const Repositories& own = ThreadRepositories();
    // The two lists are not merged: with two connections for the process and one of the thread's
    // own, this thread's listing has one element.
    if (const auto mine = own.find(repository.Name().Str()); mine != own.end()) return mine->second;
    std::lock_guard lock(m_mutex);
    const auto found = m_repositories.find(repository.Name().Str());
    if (found == m_repositories.end()) return std::nullopt;
    return found->second;
  }

  static HRESULT MakeList(const ConnectionList& connections,
                          QORRawCollPV<QORIPLMCompConnection>** out) {
    // Its connections are released with it unless it is handed out.
    QORRawCollPVHolder<QORIPLMCompConnection> list(new QORRawCollPV<QORIPLMCompConnection>());
    for (const std::optional<ConnectionData>& data : connections) {
      QOROmxSR<QORIPLMCompConnection> connection;
      if (data) {
        connection = QOROmxSR<QORIPLMCompConnection>::Adopt(NewConnection(*data));
        // A null element was asked for by an empty optional, but a null object here is a failed
        // allocation. The whole list is then given up, along with the connections already in it,
        // rather than handed out short.
        if (!connection) return E_OUTOFMEMORY;
      }
      // A null element goes in as a null pointer, so positions match the order of registration.
      // The smart pointer lets go only after Append has returned, so the connection is still
      // released if Append throws.
      list->Append(connection.get());
      // The list holds the reference from here on.
      (void)connection.detach();
    }
    *out = list.release();
    return S_OK;
  }

  mutable std::mutex m_mutex;
  Repositories m_repositories;
};

ConnectionService& Service() {
  // Made at the first request and not destroyed at exit, so a pointer that a caller still holds
  // then does not dangle.
  static qor::internal::QORNoDestructor<ConnectionService> service;
  return service.get();
}

}  // namespace

QOR_DEFINE_INTERFACE_IDENTITY(QORIPLMCompConnection, kIID_QORIPLMCompConnection)
QOR_DEFINE_INTERFACE_IDENTITY(QORIPLMCompConnectionService, kIID_QORIPLMCompConnectionService)

HRESULT QORPLMConnectionParameters::GetParameterValue(const QORUnicodeString& key,
                                                      QORUnicodeString& value) const {
  const QORUnicodeString* found = m_values.Find(key);
  if (found == nullptr) return E_FAIL;
  // Assigning the string may need memory, and QORNoThrow keeps an exception from leaving this
  // HRESULT function. A missing key has already returned, with value untouched.
  return QORNoThrow([&] {
    value = *found;
    return S_OK;
  });
}

namespace QORPLMComponentServices {

HRESULT GetConnectionService(QORIPLMCompConnectionService** service) {
  if (service == nullptr) return E_INVALIDARG;
  *service = nullptr;
  if (!g_serviceAvailable.load(std::memory_order_relaxed)) return E_FAIL;
  ConnectionService& theService = Service();
  // This reference is the caller's to release; the one taken in the constructor remains the
  // service's own.
  theService.AddRef();
  *service = &theService;
  return S_OK;
}

}  // namespace QORPLMComponentServices

// Affects later GetConnectionService calls only; a service pointer already handed out keeps
// working.
void QORConnectionServiceSwitch::SetConnectionServiceAvailable(bool available) {
  g_serviceAvailable.store(available, std::memory_order_relaxed);
}

// The platform's connection service: the connections to PLM repositories.
//
// Its owner (the CLI, a test) registers connections, each with a repository name, a
// status and its parameters. There is no configuration file. The service is
// process-wide and safe to use from any thread.
#pragma once

#include <vector>

#include "QORBaseUnknown.h"
#include "QORMetaClass.h"
#include "QOROmxOHMap.h"
#include "QOROmxSR.h"
#include "QORResult.h"
#include "QORUnicodeString.h"

// Keys of the connection parameters.
extern const QORUnicodeString ENV_SERVERNAME;
extern const QORUnicodeString ENV_SERVERPROTOCOL;
extern const QORUnicodeString ENV_SERVERPORT;
extern const QORUnicodeString ENV_URI;
extern const QORUnicodeString SECURITY_CONTEXT;

class QORPLMRepositoryName {
 public:
  explicit QORPLMRepositoryName(const char* name) : m_name(name) {}
  const QORUnicodeString& Name() const { return m_name; }

 private:
  QORUnicodeString m_name;
};

// A list of counted pointers, positions 1 to Count(). Each element carries one reference
// for the owner of the list, who releases the elements and deletes the list.
template <class T>
class QORRawCollPV {
 public:
  int Count() const { return static_cast<int>(m_items.size()); }
  T* operator[](int i) const { return m_items.at(static_cast<std::size_t>(i - 1)); }
  void Append(T* item) { m_items.push_back(item); }

 private:
  std::vector<T*> m_items;
};

class QORPLMConnectionParameters : public QORBaseUnknown {
 public:
  explicit QORPLMConnectionParameters(const QOROmxOHMap& values) : m_values(values) {}
  // E_FAIL when the parameter is not set.
  HRESULT GetParameterValue(const QORUnicodeString& key, QORUnicodeString& value) const;

 private:
  QOROmxOHMap m_values;
};

class QORIPLMCompConnection : public QORBaseUnknown {
 public:
  static const IID& ClassId();
  static QORMetaClass* MetaObject();
  // 0 for the connection to use.
  virtual int GetConnectionStatus() = 0;
  // The parameters with one reference, or null.
  virtual HRESULT GetConnectionParameters(QORPLMConnectionParameters** out) = 0;
};

class QORIPLMCompConnectionService : public QORBaseUnknown {
 public:
  static const IID& ClassId();
  static QORMetaClass* MetaObject();

  // The connections to `repository`, new for each call, or null (and E_FAIL) when the
  // repository is not known.
  virtual HRESULT GetConnectionsForRepository(const QORPLMRepositoryName& repository,
                                              QORRawCollPV<QORIPLMCompConnection>** list) = 0;

  // For the owner. Makes `repository` known, with no connection yet.
  virtual HRESULT RegisterRepository(const QORPLMRepositoryName& repository) = 0;
  // Adds a connection (making the repository known); `parameters`, copied, or null for a
  // connection without parameters object.
  virtual HRESULT RegisterConnection(const QORPLMRepositoryName& repository, int status,
                                     const QOROmxOHMap* parameters) = 0;
  // Adds an empty (null) element to the repository's list (making it known).
  virtual HRESULT RegisterNullConnection(const QORPLMRepositoryName& repository) = 0;
  // Forgets every repository and connection.
  virtual HRESULT RemoveAllConnections() = 0;
};

namespace QORPLMComponentServices {
// The process's connection service, with one reference.
HRESULT GetConnectionService(QORIPLMCompConnectionService** service);
// For tests: whether GetConnectionService gives the service (true) or fails.
void SetConnectionServiceAvailable(bool available);
}  // namespace QORPLMComponentServices

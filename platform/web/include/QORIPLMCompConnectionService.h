/// \class QORIPLMCompConnectionService
/// QORIPLMCompConnectionService: the platform's connection service, the connections to PLM
/// repositories.
///
/// Its owner (the CLI, a test) registers connections, each with a repository name, a
/// status and its parameters. There is no configuration file. The service is
/// process-wide and safe to use from any thread. A thread may also register connections of
/// its own: a repository that the calling thread registered is listed from its own
/// connections alone, so clients in several threads reach different servers at once.
#pragma once

#include "QORBaseUnknown.h"
#include "QORIPLMCompConnection.h"
#include "QORMetaClass.h"
#include "QOROmxOHMap.h"
#include "QORPLMRepositoryName.h"
#include "QORPlatformExport.h"
#include "QORRawCollPV.h"
#include "QORResult.h"

class QOR_PLATFORM_API QORIPLMCompConnectionService : public QORBaseUnknown {
 public:
  /// The interface's identifier.
  static const IID& ClassId();
  /// The interface's meta-class.
  static QORMetaClass* MetaObject();

  /// The connections to `repository`, new for each call, or null (and E_FAIL) when the
  /// repository is not known.
  [[nodiscard]] virtual HRESULT GetConnectionsForRepository(
      const QORPLMRepositoryName& repository, QORRawCollPV<QORIPLMCompConnection>** list) = 0;

  /// For the owner. Makes `repository` known, with no connection yet.
  [[nodiscard]] virtual HRESULT RegisterRepository(const QORPLMRepositoryName& repository) = 0;
  /// Adds a connection (making the repository known); `parameters`, copied, or null for a
  /// connection without parameters object.
  [[nodiscard]] virtual HRESULT RegisterConnection(const QORPLMRepositoryName& repository, int status,
                                                   const QOROmxOHMap* parameters) = 0;
  /// Adds an empty (null) element to the repository's list (making it known).
  [[nodiscard]] virtual HRESULT RegisterNullConnection(const QORPLMRepositoryName& repository) = 0;
  /// Forgets every repository and connection of the process (not the threads' own).
  [[nodiscard]] virtual HRESULT RemoveAllConnections() = 0;

  /// For an owner on one thread. Adds a connection that only the calling thread's listings
  /// see; for that thread it stands in for the process's connections to `repository`.
  [[nodiscard]] virtual HRESULT RegisterThreadConnection(const QORPLMRepositoryName& repository, int status,
                                                         const QOROmxOHMap* parameters) = 0;
  /// Forgets the calling thread's own connections: it sees the process's again.
  [[nodiscard]] virtual HRESULT RemoveThreadConnections() = 0;
};

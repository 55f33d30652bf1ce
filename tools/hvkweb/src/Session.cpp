/*
 * Sets up and takes down what a command needs to reach the server. Open settles replay or server,
 * checks the URL, loads the module, applies the HTTP settings and registers the connection,
 * stopping at the first failure. The scope given at construction decides whether settings and
 * connection go to the process or to the calling thread, and the destructor undoes them by the
 * same scope.
 */
#include "Session.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Errors.h"
#include "ModuleLocation.h"
#include "PlainHttpWarning.h"
#include "QORGetEnv.h"
#include "QORHttpSettings.h"
#include "QORIHvkWebManager.h"
#include "QORIPLMCompConnectionService.h"
#include "QOROmxOHMap.h"
#include "QOROmxSR.h"
#include "QORPLMComponentServices.h"
#include "QORPLMConnectionKeys.h"
#include "QORPLMRepositoryName.h"
#include "ServerUrl.h"

namespace hvkweb {

namespace {

// At least 1: 0.0004 seconds would round to 0, which ApplyHttpSettings uses for a total time
// without a bound.
long Milliseconds(double seconds) { return std::max(1L, std::lround(seconds * 1000)); }

void ApplyHttpSettings(const ConnectionOptions& options, StateScope scope) {
  // Starts from the settings in force, so that fields not assigned below keep their values.
  QORHttpSettings settings = QORHttpSettings::Get();
  settings.connectTimeoutMs = Milliseconds(options.connectTimeoutSeconds);
  // The idle bound counts whole seconds; a fraction would otherwise never fire sooner.
  settings.lowSpeedBytes = 1;
  // Rounded up: 2.2 seconds become 3, and 0 becomes 1.
  settings.lowSpeedSeconds = std::max(1L, static_cast<long>(std::ceil(options.timeoutSeconds)));
  settings.totalTimeoutMs = options.maxTimeSeconds > 0 ? Milliseconds(options.maxTimeSeconds) : 0;
  settings.httpVersion = options.httpVersion;
  settings.proxy = options.proxy;
  settings.noProxy = options.noProxy;
  settings.userAgent = "hvkweb/" HVKWEB_VERSION;
  settings.caBundle = options.caBundle;
  settings.cookieFile = options.cookieFile;
  settings.maxAnswerBytes = static_cast<std::size_t>(options.maxAnswerBytes);
  // Returning here leaves the process's settings untouched.
  if (scope == StateScope::kThread) return QORHttpSettings::SetForThisThread(settings);
  QORHttpSettings::Set(settings);
}

[[nodiscard]] HRESULT Register(QORIPLMCompConnectionService& service, const QOROmxOHMap& parameters,
                               StateScope scope) {
  const QORPLMRepositoryName repository("PLM1");
  if (scope == StateScope::kThread) return service.RegisterThreadConnection(repository, 0, &parameters);
  return service.RegisterConnection(repository, 0, &parameters);
}

// What a session of the thread's scope set is the thread's alone: it goes with the session.
void ForgetThreadState() {
  // Needs no connection service, so it is done even when the service below cannot be had.
  QORHttpSettings::ClearForThisThread();
  QORClearThreadEnv();
  QOROmxSR<QORIPLMCompConnectionService> service;
  if (SUCCEEDED(QORPLMComponentServices::GetConnectionService(service.put())) && service)
    (void)service->RemoveThreadConnections();
}

QOROmxOHMap ConnectionParameters(const ServerUrl& url, const std::string& securityContext) {
  QOROmxOHMap parameters;
  (void)parameters.InsertItem(ENV_SERVERNAME, QORUnicodeString(url.host));
  (void)parameters.InsertItem(ENV_SERVERPROTOCOL, QORUnicodeString(url.protocol));
  (void)parameters.InsertItem(ENV_SERVERPORT, QORUnicodeString(url.port));
  (void)parameters.InsertItem(ENV_URI, QORUnicodeString(url.uri));
  (void)parameters.InsertItem(SECURITY_CONTEXT, QORUnicodeString(securityContext));
  return parameters;
}

}  // namespace

Session::~Session() {
  QORHvkReleaseThreadWebManager();
  // Not tied to m_registered, which stays false in this scope: an Open that failed halfway may
  // already have selected a replay or applied settings for the thread.
  if (m_scope == StateScope::kThread) {
    ForgetThreadState();
    return;
  }
  // False after a failed Open or a replay without a server; the process's connections are then
  // left alone.
  if (!m_registered) return;
  QOROmxSR<QORIPLMCompConnectionService> service;
  if (SUCCEEDED(QORPLMComponentServices::GetConnectionService(service.put())) && service)
    (void)service->RemoveAllConnections();
}

int Session::Open(const ConnectionOptions& options) {
  // Comes before the checks below, because ReplaySelected has to see the folder given in the
  // options.
  if (!options.replayFolder.empty()) SelectReplay(options.replayFolder, m_scope);
  if (options.replayFolder.empty() && m_scope == StateScope::kThread) HideReplay();
  if (options.server.empty() && !ReplaySelected()) {
    // A replay that is only half selected does not count as one; the error then names what
    // HalfSelectedReplay found instead of asking for a server.
    if (std::string half = HalfSelectedReplay(); !half.empty()) return ReportUsageError("no server: " + half);
    return ReportUsageError("no server: give --server URL or set HVKWEB_SERVER (or --replay DIR)");
  }
  // Stays empty when a replay runs without a server; it is then not used for a connection.
  ServerUrl url;
  std::string error;
  if (!options.server.empty() && !ParseServerUrl(options.server, url, error))
    return ReportUsageError("--server: " + error);
  WarnOfPlainHttp(url, options.verbosity);

  // Usage errors are all reported before this point, so a mistyped URL does not cost loading the
  // module.
  const HRESULT loaded = LoadHvkWebModule(error);
  if (FAILED(loaded))
    return ReportError(kExitFailed, "cannot load the module libQORHvkWeb.so: " + error, loaded);
  ApplyHttpSettings(options, m_scope);
  // A replay without a server still needs the module and the settings, but has nothing to
  // register.
  if (options.server.empty()) return kExitOk;

  QOROmxSR<QORIPLMCompConnectionService> service;
  HRESULT hr = QORPLMComponentServices::GetConnectionService(service.put());
  // A success code can still come with a null service; E_FAIL is then reported, since `hr` itself
  // would read as success.
  if (FAILED(hr) || !service)
    return ReportError(kExitFailed, "the platform has no connection service", FAILED(hr) ? hr : E_FAIL);
  const QOROmxOHMap parameters = ConnectionParameters(url, options.securityContext);
  hr = Register(*service, parameters, m_scope);
  if (FAILED(hr)) return ReportError(kExitFailed, "cannot register the connection to PLM1", hr);
  // Set only once registration succeeded, and only for the process's scope; the destructor clears
  // a thread's state without asking.
  m_registered = m_scope == StateScope::kProcess;
  return kExitOk;
}

}  // namespace hvkweb

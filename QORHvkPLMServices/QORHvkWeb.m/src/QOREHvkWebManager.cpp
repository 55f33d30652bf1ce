#include "QOREHvkWebManager.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "QORAsciiCase.h"
#include "QORGetEnv.h"
#include "QORHttpClient.h"
#include "QORHttpSettings.h"
#include "QORHttpUrl.h"
#include "QORHvkWebModule.h"
#include "QORHvkSimulatorReader.h"
#include "QORHvkWireFormat.h"
#include "QORIPLMCompConnection.h"
#include "QORIPLMCompConnectionService.h"
#include "QORMetaClass.h"
#include "QORNoThrow.h"
#include "QOROmxAny.h"
#include "QOROmxJson.h"
#include "QOROmxKeyString.h"
#include "QOROmxSR.h"
#include "QOROmxUTF8String.h"
#include "QORPLMComponentServices.h"
#include "QORPLMConnectionKeys.h"
#include "QORPLMConnectionParameters.h"
#include "QORPLMRepositoryName.h"
#include "QORRawCollPV.h"
#include "VZTSysPath.h"

namespace {

const char* const kServerUrl = "ServerURL";
const char* const kCsrf = "CSRF";

// The five connection parameters, in the order they are read and stored.
const QORUnicodeString* const kParameterKeys[5] = {&ENV_SERVERNAME, &ENV_SERVERPROTOCOL,
                                                   &ENV_SERVERPORT, &ENV_URI, &SECURITY_CONTEXT};
enum ParameterIndex { kServerName, kProtocol, kPort, kUri, kSecurityContext };

// A buffer handed out by the HTTP client, released on every path.
struct HttpBuffer {
  char* data = nullptr;
  unsigned long length = 0;
  ~HttpBuffer() { QORHttpFreeBuffer(data); }
};

// Header information as text; empty when the client gives none.
QORUnicodeString QueryHeaderText(QORHttpClient& client, unsigned infoLevel) {
  HttpBuffer buffer;
  unsigned long index = 0;
  if (client.GetResponseHeaders(&buffer.data, &buffer.length, &index, infoLevel, nullptr) != 0 ||
      buffer.data == nullptr)
    return QORUnicodeString();
  return QORUnicodeString(buffer.data);
}

// A client whose answers arrive with the parser's padding behind them, so that a JSON body
// is parsed in the buffer libcurl wrote it into.
void SpareParsePadding(QORHttpClient& client) { client.SpareAnswerBytes(QOROmxUTF8String::kParsePadding); }

// The whole answer body, UTF-8 as it came, in the buffer it arrived in; false when the
// download failed.
bool DownloadBody(QORHttpClient& client, QORUnicodeString& body) { return client.Download(body) == 0; }

// A line break or NUL inside a name or value would end the line early and start another.
bool IsSingleLinePiece(const QORUnicodeString& piece) {
  return piece.View().find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// A header that the module sets itself.
struct OwnHeader {
  const char* name;
  const QORUnicodeString* value;
};

// The caller's headers with the module's own in place of a caller's header of the same name
// in any letter case, which the client would otherwise join to ours ("forged, ctx-real").
// A replaced header keeps its place; the others follow the caller's.
HRESULT WithOwnHeaders(QOROmxOHMap& callerHeaders, const std::vector<OwnHeader>& own, QOROmxOHMap& sent) {
  std::vector<bool> placed(own.size(), false);
  QOROmxBaseIterVar<QOROmxMapItem> it = callerHeaders.MapBaseIterator();
  while (QOROmxMapItem* item = it.nextItem()) {
    const auto match = std::find_if(own.begin(), own.end(),
                                    [item](const OwnHeader& h) { return QOREqualsIgnoringAsciiCase(item->key.View(), h.name); });
    if (match == own.end()) {
      QOR_RETURN_IF_FAILED(sent.InsertItem(item->key, item->value, 0, 0));
      continue;
    }
    const std::size_t at = static_cast<std::size_t>(match - own.begin());
    if (!placed[at]) QOR_RETURN_IF_FAILED(sent.InsertItem(match->name, *match->value, 0, 0));
    placed[at] = true;
  }
  for (std::size_t i = 0; i < own.size(); ++i) {
    if (!placed[i]) QOR_RETURN_IF_FAILED(sent.InsertItem(own[i].name, *own[i].value, 0, 0));
  }
  return S_OK;
}

// The URL must name exactly the server of the parameters: a name or a port that holds "@",
// "/", "?", "#" or a blank would send the request, or a login, elsewhere.
bool NamesTheServer(const QORUnicodeString& url, const QORUnicodeString& protocol,
                    const QORUnicodeString& serverName, const QORUnicodeString& port) {
  QORHttpUrlParts parts;
  if (!QORHttpSplitUrl(url.ConvertToChar(), parts)) return false;
  return QOREqualsIgnoringAsciiCase(parts.scheme, protocol.View()) && parts.host == serverName.View() &&
         parts.port == port.View();
}

// One header line per entry, in the map's order; false at the first line refused.
bool AddHeaderLines(QORHttpClient& client, QOROmxOHMap& headers) {
  QOROmxBaseIterVar<QOROmxMapItem> it = headers.MapBaseIterator();
  while (QOROmxMapItem* item = it.nextItem()) {
    if (!IsSingleLinePiece(item->key) || !IsSingleLinePiece(item->value)) return false;
    const QORUnicodeString line = item->key + ":" + item->value + "\r\n";
    if (client.AddRequestHeaders(line.ConvertToChar(), QOR_HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA) !=
        0)
      return false;
  }
  return true;
}

// Sends `body` to `url`. A failure of these steps shows up as a failed download or as
// empty status texts, which is how the caller learns of it.
void PostBody(QORHttpClient& client, const QORUnicodeString& url, const QORUnicodeString& body) {
  (void)client.OpenRequest("POST", url.ConvertToChar(), QOR_INTERNET_FLAG_KEEP_CONNECTION, nullptr);
  const char* bodyBytes = body.ConvertToChar();
  const std::size_t bodyLength = std::char_traits<char>::length(bodyBytes);
  (void)client.BeginSendRequest(0, bodyLength);
  (void)client.SendRawData(bodyBytes, bodyLength);
  (void)client.CloseRequest();
}

// Fills `response` with the answer's status and body; E_FAIL, with an empty body, when
// the body could not be downloaded.
HRESULT TakeAnswer(QORHttpClient& client, QORHvkWebResponse& response) {
  const QORUnicodeString code = QueryHeaderText(client, QOR_HTTP_QUERY_STATUS_CODE);
  const QORUnicodeString statusText = QueryHeaderText(client, QOR_HTTP_QUERY_STATUS_TEXT);
  QORUnicodeString content;
  const bool downloaded = DownloadBody(client, content);
  if (FAILED(response.Initialize(code, statusText,
                                 downloaded ? std::move(content) : QORUnicodeString())))
    return E_FAIL;
  return downloaded ? S_OK : E_FAIL;
}

}  // namespace

QOREHvkWebManager::QOREHvkWebManager() = default;

QOREHvkWebManager::~QOREHvkWebManager() { m_omxConnectionInfo.RemoveAll(); }

QORMetaClass* QOREHvkWebManager::GetMetaClass() const { return QORHvkWebMetaClassOfWebManager(); }

// The base asks this class's meta-class, and tells "" and 0 when it could not be made.
const char* QOREHvkWebManager::GetTypeName() const { return QORBaseUnknown::GetTypeName(); }

int QOREHvkWebManager::IsAKindOf(const char* name) const { return QORBaseUnknown::IsAKindOf(name); }

HRESULT QOREHvkWebManager::ReservedOperation1() { return E_NOTIMPL; }
HRESULT QOREHvkWebManager::ReservedOperation2() { return E_NOTIMPL; }
HRESULT QOREHvkWebManager::ReservedOperation3() { return E_NOTIMPL; }

HRESULT QOREHvkWebManager::ExecuteRequest(const QORHvkWebResource& request,
                                          QORHvkWebResponse& response) {
  // A step that throws fails the exchange as a step that fails does; the response is filled
  // last, so it is then as the caller gave it.
  return QORNoThrow(E_FAIL, [&] {
    if (QORGetEnv(qorwire::kReplayInputVariable) && QORGetEnv(qorwire::kReplayCreateVariable))
      return m_ReplayFromSimulatorFile(request, response);

    // The body is sent where it lies: a large request is not copied.
    if (!request.IsInitialized()) return E_FAIL;
    const QORUnicodeString& path = request.Path();
    const QORUnicodeString& body = request.Body();
    if (path.IsEmpty() || body.IsEmpty()) return E_FAIL;
    const bool withCSRF = request.WithCSRF();
    QOROmxOHMap headers(request.Headers());

    if (FAILED(m_RetrieveConnectionInfo(withCSRF))) return E_FAIL;
    QOROmxOHMap sentHeaders;
    if (FAILED(m_AddConnectionHeaders(withCSRF, headers, sentHeaders))) return E_FAIL;

    QORHttpClient client(nullptr, 1, 1);
    SpareParsePadding(client);
    if (!AddHeaderLines(client, sentHeaders)) return E_FAIL;
    PostBody(client, m_omxConnectionInfo.HMapRequire(kServerUrl) + path, body);
    return TakeAnswer(client, response);
  });
}

// The caller's headers with the server's CSRF token, when the request carries it, and the
// security context.
HRESULT QOREHvkWebManager::m_AddConnectionHeaders(bool withCSRF, QOROmxOHMap& headers,
                                                  QOROmxOHMap& sent) {
  std::vector<OwnHeader> own;
  if (withCSRF) own.push_back({qorwire::kCsrfTokenHeader, &m_omxConnectionInfo.HMapRequire(kCsrf)});
  own.push_back({qorwire::kSecurityContextHeader, &m_omxConnectionInfo.HMapRequire(SECURITY_CONTEXT)});
  return WithOwnHeaders(headers, own, sent);
}

HRESULT QOREHvkWebManager::m_RetrieveConnectionInfo(bool withCSRF) {
  QORUnicodeString values[5];
  if (FAILED(m_ReadConnectionParameters(values))) return E_FAIL;

  const QORUnicodeString serverUrl = values[kProtocol] + "://" + values[kServerName] + ":" +
                                     values[kPort] + "/" + values[kUri];
  if (!NamesTheServer(serverUrl, values[kProtocol], values[kServerName], values[kPort])) return E_FAIL;

  for (int i = 0; i < 5; ++i) {
    if (FAILED(m_omxConnectionInfo.InsertItem(*kParameterKeys[i], values[i], 0, 0))) return E_FAIL;
  }
  if (FAILED(m_omxConnectionInfo.InsertItem(kServerUrl, serverUrl, 0, 0))) return E_FAIL;
  if (!withCSRF) return S_OK;
  return m_FetchCsrfToken(serverUrl);
}

HRESULT QOREHvkWebManager::m_ReadConnectionParameters(QORUnicodeString (&values)[5]) {
  QOROmxSR<QORIPLMCompConnectionService> service;
  if (FAILED(QORPLMComponentServices::GetConnectionService(service.put())) || !service) return E_FAIL;

  QORRawCollPV<QORIPLMCompConnection>* rawList = nullptr;
  // Only the list counts: whatever the code, the references of a list given are ours.
  (void)service->GetConnectionsForRepository(QORPLMRepositoryName("PLM1"), &rawList);
  const std::unique_ptr<QORRawCollPV<QORIPLMCompConnection>> list(rawList);
  if (!list) return E_FAIL;

  QOROmxSR<QORIPLMCompConnection> chosen;
  for (int i = 1; i <= list->Count(); ++i) {
    const auto element = QOROmxSR<QORIPLMCompConnection>::Adopt((*list)[i]);
    if (!element || chosen) continue;
    if (element->GetConnectionStatus() == 0) chosen = element;
  }
  if (!chosen) return E_FAIL;

  QOROmxSR<QORPLMConnectionParameters> parameters;
  if (FAILED(chosen->GetConnectionParameters(parameters.put())) || !parameters) return E_FAIL;
  for (int i = 0; i < 5; ++i) {
    if (FAILED(parameters->GetParameterValue(*kParameterKeys[i], values[i]))) return E_FAIL;
  }
  return S_OK;
}

HRESULT QOREHvkWebManager::m_FetchCsrfToken(const QORUnicodeString& serverUrl) {
  QORHttpClient client(nullptr, 1, 1);
  SpareParsePadding(client);
  // The answer holds a token: a larger one is not read.
  client.LimitAnswer(QORHttpSettings::Get().maxCsrfAnswerBytes);
  if (client.AddRequestHeaders("Cache-control: no-cache\r\n",
                               QOR_HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA) != 0)
    return E_FAIL;
  const QORUnicodeString url = serverUrl + qorwire::kCsrfPath;
  if (client.OpenRequest("GET", url.ConvertToChar(), QOR_INTERNET_FLAG_KEEP_CONNECTION, nullptr) != 0)
    return E_FAIL;
  if (client.SendRequest(nullptr, 0) != 0) return E_FAIL;
  {
    // The status of this answer is never examined: only its body counts.
    HttpBuffer rawHeaders;
    unsigned long index = 0;
    if (client.GetResponseHeaders(&rawHeaders.data, &rawHeaders.length, &index,
                                  QOR_HTTP_QUERY_RAW_HEADERS_CRLF, nullptr) != 0)
      return E_FAIL;
  }
  QORUnicodeString body;
  if (!DownloadBody(client, body)) return E_FAIL;
  return m_StoreCsrfToken(body);
}

// Keeps the token of a CSRF answer. A body of another shape leaves it empty, the text of an
// unset value: each step that fails leaves its value unset, and so the steps after it.
HRESULT QOREHvkWebManager::m_StoreCsrfToken(const QORUnicodeString& body) {
  QOROmxAny root;
  (void)QOROmxJson().ParseString(QOROmxUTF8String(body), root);
  QOROmxAny csrf;
  (void)root.MapGetValue(QOROmxKeyString("csrf"), csrf);
  QOROmxAny value;
  (void)csrf.MapGetValue(QOROmxKeyString("value"), value);
  return m_omxConnectionInfo.InsertItem(kCsrf, static_cast<QORUnicodeString>(value), 0, 0);
}

HRESULT QOREHvkWebManager::m_ReplayFromSimulatorFile(const QORHvkWebResource& request,
                                                     QORHvkWebResponse& response) {
  VZTSysPath sysPath{QORUnicodeString(QORGetEnv(qorwire::kReplayFolderVariable))};
  if (FAILED(sysPath.Append(qorwire::kSimulatorFileStem))) return E_FAIL;
  if (FAILED(sysPath.AddExtension(qorwire::kSimulatorFileExtension))) return E_FAIL;
  HRESULT hr = S_OK;
  const QORUnicodeString path = sysPath.ToString(hr);
  if (FAILED(hr)) return E_FAIL;

  // A recording is read within the answer limit in force: what was recorded under it replays.
  qorwire::SimulatorValues replay;
  const std::size_t limit = QORHttpSettings::Get().maxAnswerBytes;
  if (qorwire::ReadSimulatorFile(path.ConvertToChar(), limit, replay).status != qorwire::SimulatorReadStatus::kRead)
    return E_FAIL;
  auto& values = replay.values;

  // Only the body counts, and it is compared where it lies: a large request is not copied.
  if (!request.IsInitialized()) return E_FAIL;
  if (request.Body().Compare(values[qorwire::kInputContentIndex]) != 2) return E_FAIL;

  // The values go with this call: they move into the answer.
  hr = response.Initialize(std::move(values[qorwire::kOutputCodeIndex]),
                           std::move(values[qorwire::kOutputStatusIndex]),
                           std::move(values[qorwire::kOutputContentIndex]));
  return FAILED(hr) ? E_FAIL : hr;
}

#include "QOREHvkWebManager.h"

#include <fstream>
#include <memory>
#include <string>

#include "QORGetEnv.h"
#include "QORHttpClient.h"
#include "QORHvkWebModule.h"
#include "QORMetaClass.h"
#include "QOROmxAny.h"
#include "QOROmxSR.h"
#include "QORPLMConnectionService.h"
#include "VZTSysPath.h"

namespace {

const char* const kServerUrl = "ServerURL";
const char* const kCsrf = "CSRF";
const char* const kCsrfPath = "/resources/v1/application/CSRF";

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

// The whole answer body, decoded from UTF-8; false when the download failed.
bool DownloadBody(QORHttpClient& client, QORUnicodeString& body) {
  HttpBuffer buffer;
  if (client.Download(&buffer.length, &buffer.data) != 0) return false;
  body.BuildFromUTF8(buffer.data, buffer.data ? buffer.length : 0);
  return true;
}

// A line break or NUL inside a name or value would end the line early and start another.
bool IsSingleLinePiece(const QORUnicodeString& piece) {
  return piece.View().find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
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

}  // namespace

QOREHvkWebManager::QOREHvkWebManager() = default;

QOREHvkWebManager::~QOREHvkWebManager() { m_omxConnectionInfo.RemoveAll(); }

QORMetaClass* QOREHvkWebManager::GetMetaClass() const { return QORHvkWebMetaClassOfWebManager(); }

const char* QOREHvkWebManager::GetTypeName() const { return GetMetaClass()->GetTypeName(); }

int QOREHvkWebManager::IsAKindOf(const char* name) const { return GetMetaClass()->IsAKindOf(name); }

HRESULT QOREHvkWebManager::ReservedOperation1() { return E_NOTIMPL; }
HRESULT QOREHvkWebManager::ReservedOperation2() { return E_NOTIMPL; }
HRESULT QOREHvkWebManager::ReservedOperation3() { return E_NOTIMPL; }

HRESULT QOREHvkWebManager::ExecuteRequest(const QORHvkWebResource& request,
                                          QORHvkWebResponse& response) {
  if (QORGetEnv("RBK_ODT_IN") && QORGetEnv("TST_WEBMANAGER_CREATEFORODT"))
    return m_ReplayFromSimulatorFile(request, response);

  QORUnicodeString path;
  QORUnicodeString body;
  QOROmxOHMap headers;
  bool withCSRF = false;
  if (FAILED(request.GetData(path, body, headers, withCSRF))) return E_FAIL;
  if (path.IsEmpty() || body.IsEmpty()) return E_FAIL;

  if (FAILED(m_RetrieveConnectionInfo(withCSRF))) return E_FAIL;
  if (withCSRF) (void)headers.InsertItem("ZEL_CSRF_TOKEN", m_omxConnectionInfo.HMapRequire(kCsrf), 0, 0);
  (void)headers.InsertItem("SecurityContext", m_omxConnectionInfo.HMapRequire(SECURITY_CONTEXT), 0, 0);

  QORHttpClient client(nullptr, 1, 1);
  if (!AddHeaderLines(client, headers)) return E_FAIL;

  // Failures of these steps show up as a failed download or empty texts.
  const QORUnicodeString url = m_omxConnectionInfo.HMapRequire(kServerUrl) + path;
  (void)client.OpenRequest("POST", url.ConvertToChar(), QOR_INTERNET_FLAG_KEEP_CONNECTION, nullptr);
  const char* bodyBytes = body.ConvertToChar();
  const std::size_t bodyLength = std::char_traits<char>::length(bodyBytes);
  (void)client.BeginSendRequest(0, bodyLength);
  (void)client.SendRawData(bodyBytes, bodyLength);
  (void)client.CloseRequest();
  const QORUnicodeString code = QueryHeaderText(client, QOR_HTTP_QUERY_STATUS_CODE);
  const QORUnicodeString statusText = QueryHeaderText(client, QOR_HTTP_QUERY_STATUS_TEXT);

  QORUnicodeString content;
  const bool downloaded = DownloadBody(client, content);
  (void)response.Initialize(code, statusText, downloaded ? content : QORUnicodeString());
  return downloaded ? S_OK : E_FAIL;
}

HRESULT QOREHvkWebManager::m_RetrieveConnectionInfo(bool withCSRF) {
  QORUnicodeString values[5];
  if (FAILED(m_ReadConnectionParameters(values))) return E_FAIL;

  for (int i = 0; i < 5; ++i) (void)m_omxConnectionInfo.InsertItem(*kParameterKeys[i], values[i], 0, 0);
  const QORUnicodeString serverUrl = values[kProtocol] + "://" + values[kServerName] + ":" +
                                     values[kPort] + "/" + values[kUri];
  (void)m_omxConnectionInfo.InsertItem(kServerUrl, serverUrl, 0, 0);
  if (!withCSRF) return S_OK;
  return m_FetchCsrfToken(serverUrl);
}

HRESULT QOREHvkWebManager::m_ReadConnectionParameters(QORUnicodeString (&values)[5]) {
  QOROmxSR<QORIPLMCompConnectionService> service;
  if (FAILED(QORPLMComponentServices::GetConnectionService(service.put())) || !service) return E_FAIL;

  QORRawCollPV<QORIPLMCompConnection>* rawList = nullptr;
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
  (void)chosen->GetConnectionParameters(parameters.put());
  if (!parameters) return E_FAIL;
  for (int i = 0; i < 5; ++i) {
    if (FAILED(parameters->GetParameterValue(*kParameterKeys[i], values[i]))) return E_FAIL;
  }
  return S_OK;
}

HRESULT QOREHvkWebManager::m_FetchCsrfToken(const QORUnicodeString& serverUrl) {
  QORHttpClient client(nullptr, 1, 1);
  if (client.AddRequestHeaders("Cache-control: no-cache\r\n",
                               QOR_HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA) != 0)
    return E_FAIL;
  const QORUnicodeString url = serverUrl + kCsrfPath;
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

  // A body of another shape leaves the token empty, the text of an unset value.
  QOROmxAny root;
  (void)QOROmxJson().ParseString(QOROmxUTF8String(body), root);
  QOROmxAny csrf;
  (void)root.MapGetValue(QOROmxKeyString("csrf"), csrf);
  QOROmxAny value;
  (void)csrf.MapGetValue(QOROmxKeyString("value"), value);
  (void)m_omxConnectionInfo.InsertItem(kCsrf, static_cast<QORUnicodeString>(value), 0, 0);
  return S_OK;
}

namespace {

// The keys of a simulator file, in the order they are looked for on each line.
const char* const kReplayKeys[4] = {"JsonInputContent", "JsonOutputCode", "JsonOutputStatus",
                                    "JsonOutputContent"};

// Sets every key named on `line`; false when one is left empty.
bool ReadSimulatorLine(const std::string& line, QOROmxOHMap& replayTable) {
  QOROmxBaseIterVar<QOROmxMapItem> it = replayTable.MapBaseIterator();
  while (QOROmxMapItem* item = it.nextItem()) {
    if (line.find(item->key.View()) == std::string::npos) continue;
    QORUnicodeString value{std::string_view(line)};
    (void)value.ReplaceSubString(item->key, "");
    (void)value.ReplaceSubString("=", "");
    item->value = value.Strip(QORUnicodeString::QORStripMode_Both);
    if (item->value.IsEmpty()) return false;
  }
  return true;
}

// Reads the simulator file into the replay table; false when it cannot be read.
bool ReadSimulatorFile(const QORUnicodeString& path, QOROmxOHMap& replayTable) {
  std::ifstream file(path.ConvertToChar(), std::ios::in);
  if (!file.is_open()) return false;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!ReadSimulatorLine(line, replayTable)) return false;
  }
  return true;
}

}  // namespace

HRESULT QOREHvkWebManager::m_ReplayFromSimulatorFile(const QORHvkWebResource& request,
                                                     QORHvkWebResponse& response) {
  VZTSysPath sysPath{QORUnicodeString(QORGetEnv("RBK_ODT_REC"))};
  if (FAILED(sysPath.Append("simulator"))) return E_FAIL;
  if (FAILED(sysPath.AddExtension(".txt"))) return E_FAIL;
  HRESULT hr = S_OK;
  const QORUnicodeString path = sysPath.ToString(hr);
  if (FAILED(hr)) return E_FAIL;

  QOROmxOHMap replayTable;
  for (const char* key : kReplayKeys) (void)replayTable.InsertItem(key, "", 0, 0);
  if (!ReadSimulatorFile(path, replayTable)) return E_FAIL;

  QORUnicodeString requestPath;
  QORUnicodeString requestBody;
  QOROmxOHMap requestHeaders;
  bool withCSRF = false;
  if (FAILED(request.GetData(requestPath, requestBody, requestHeaders, withCSRF))) return E_FAIL;
  if (requestBody.Compare(replayTable.HMapRequire(kReplayKeys[0])) != 2) return E_FAIL;

  hr = response.Initialize(replayTable.HMapRequire(kReplayKeys[1]),
                           replayTable.HMapRequire(kReplayKeys[2]),
                           replayTable.HMapRequire(kReplayKeys[3]));
  return FAILED(hr) ? E_FAIL : hr;
}

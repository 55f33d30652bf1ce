// The CSRF answer through m_RetrieveConnectionInfo: a mock server on loopback answers the
// CSRF GET with the input's bytes, and the web manager goes on with its POST. It must
// carry exactly the token that the answer gives, or not be sent at all; no header may
// appear that the web manager did not mean to send.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "QORAsciiCase.h"
#include "MockPlmServer.h"
#include "QORHttpSettings.h"
#include "QORHvkWireFormat.h"
#include "QORIHvkWebManager.h"
#include "QORIPLMCompConnectionService.h"
#include "QOROmxAny.h"
#include "QOROmxJson.h"
#include "QOROmxOHMap.h"
#include "QOROmxSR.h"
#include "QORPLMComponentServices.h"
#include "QORPLMConnectionKeys.h"
#include "QORPLMRepositoryName.h"

using qorfuzz::Fail;

namespace {

const char* const kBody = "{ \"graphRequests\":[{\"id\": \"p1\"}] }";
const std::string_view kPostHeaders[] = {"Host",
                                         "Accept",
                                         "Content-Type",
                                         "Content-Length",
                                         qorwire::kCsrfTokenHeader,
                                         qorwire::kSecurityContextHeader,
                                         "Cookie",
                                         "Accept-Encoding",
                                         // The HTTP client's own, from its settings.
                                         "User-Agent"};

bool IsPostHeader(std::string_view name) {
  return std::any_of(std::begin(kPostHeaders), std::end(kPostHeaders),
                     [name](std::string_view known) { return QOREqualsIgnoringAsciiCase(known, name); });
}

// One server for every input, started at the first; it lives until the process ends.
mockplm::MockPlmServer& Server() {
  static mockplm::MockPlmServer* const server = [] {
    mockplm::Options options;
    options.securityContext = "ctx-fuzz";
    auto* started = new mockplm::MockPlmServer(options);
    if (!started->Start()) Fail("the mock server does not start");
    return started;
  }();
  return *server;
}

void RegisterServer() {
  QOROmxSR<QORIPLMCompConnectionService> service;
  if (FAILED(QORPLMComponentServices::GetConnectionService(service.put()))) Fail("no connection service");
  QOROmxOHMap parameters;
  (void)parameters.InsertItem(ENV_SERVERPROTOCOL, "http");
  (void)parameters.InsertItem(ENV_SERVERNAME, "127.0.0.1");
  (void)parameters.InsertItem(ENV_SERVERPORT, QORUnicodeString(std::to_string(Server().Port())));
  (void)parameters.InsertItem(ENV_URI, "plm");
  (void)parameters.InsertItem(SECURITY_CONTEXT, "ctx-fuzz");
  if (FAILED(service->RegisterConnection(QORPLMRepositoryName("PLM1"), 0, &parameters))) Fail("not registered");
}

// The token as the CSRF answer gives it, and as a header line carries it: without the
// blanks at its ends.
std::string TokenIn(std::string_view answer) {
  QOROmxAny root, csrf, value;
  (void)QOROmxJson::parse(answer, root);
  (void)root.MapGetValue("csrf", csrf);
  (void)csrf.MapGetValue("value", value);
  const std::string token = value.ToText();
  const std::size_t first = token.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return token.substr(first, token.find_last_not_of(" \t") - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qorfuzz::LoadModuleOnce();
  RegisterServer();
  // Well inside libFuzzer's own time-out.
  QORHttpSettings settings = QORHttpSettings::Get();
  settings.totalTimeoutMs = 3000;
  QORHttpSettings::Set(settings);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  Server().SetFault(mockplm::Fault::RawCsrfBody(answer));
  Server().ClearRequests();

  const auto webManager = QOROmxSR<QORIHvkWebManager>::Adopt(QORIHvkWebManager::Get());
  if (!webManager) Fail("no web manager");
  QOROmxOHMap headers;
  (void)headers.InsertItem("Accept", "application/json");
  QORHvkWebResource request;
  if (FAILED(request.Initialize(QORUnicodeString(qorwire::VersionGraphRequestPath()), kBody, headers, true)))
    Fail("request not made");
  QORHvkWebResponse response;
  const HRESULT hr = webManager->ExecuteRequest(request, response);
  if (hr != S_OK && hr != E_FAIL) Fail("unexpected result code");

  const auto requests = Server().Requests();
  if (requests.empty() || requests.front().method != "GET") Fail("no CSRF GET");
  const auto post = std::find_if(requests.begin(), requests.end(),
                                 [](const mockplm::RecordedRequest& r) { return r.method == "POST"; });
  if (post == requests.end()) {
    if (hr == S_OK) Fail("success without a POST");
    return 0;
  }
  for (const auto& [name, value] : post->headers) {
    if (!IsPostHeader(name)) Fail("the POST carries a header nobody sent");
  }
  // cpp-httplib drops a header whose value is empty and decodes "%XX" in the others, so
  // such tokens can only be counted.
  const std::string token = TokenIn(answer);
  const int tokens = post->HeaderCount(qorwire::kCsrfTokenHeader);
  const bool comparable = token.find('%') == std::string::npos;
  if (tokens > 1 || (tokens == 0 && !token.empty()) ||
      (comparable && post->Header(qorwire::kCsrfTokenHeader) != token))
    Fail("the POST does not carry the answer's token");
  if (post->body != kBody) Fail("the POST body changed");
  return 0;
}

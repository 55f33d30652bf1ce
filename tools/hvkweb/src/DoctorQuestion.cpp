/*
 * Builds version-graph questions of a chosen size and sends them through the module's web manager.
 * The response is dropped after the call, so a caller learns only the code from here and has to
 * take the HTTP status from an observer.
 */
#include "DoctorQuestion.h"

#include <cstdio>

#include "QORHvkWireFormat.h"
#include "QORIHvkWebManager.h"
#include "QOROmxOHMap.h"
#include "QOROmxSR.h"

namespace hvkweb {

// Whole entries are added until the size is reached: for 65536 bytes that makes 1524 ids and 65553
// bytes. Up to 22 bytes, the question holds no id.
std::string QuestionBody(std::size_t bytes) {
  std::string body = "{ \"graphRequests\":[";
  const std::string end = "] }";
  for (unsigned long long n = 0; body.size() + end.size() < bytes; ++n) {
    // 32 characters, as a physical id has; no server holds these.
    char id[40];
    // Four fixed characters and 28 zero-padded hex digits make 32, and the counter keeps the ids
    // distinct.
    std::snprintf(id, sizeof id, "d0c7%028llx", n);
    body += n == 0 ? "{\"id\": \"" : ",{\"id\": \"";
    body += id;
    body += "\"}";
  }
  return body + end;
}

HRESULT SendQuestion(const std::string& body) {
  QOROmxOHMap headers;
  (void)headers.InsertItem(QORUnicodeString("Accept"), QORUnicodeString("application/json"));
  (void)headers.InsertItem(QORUnicodeString("Content-Type"), QORUnicodeString("application/json"));
  QORHvkWebResource request;
  HRESULT hr =
      request.Initialize(QORUnicodeString(qorwire::VersionGraphRequestPath()), QORUnicodeString(body), headers, true);
  if (FAILED(hr)) return hr;
  const auto manager = QOROmxSR<QORIHvkWebManager>::Adopt(QORIHvkWebManager::Get());
  if (!manager) return E_FAIL;
  QORHvkWebResponse response;
  return manager->ExecuteRequest(request, response);
}

}  // namespace hvkweb

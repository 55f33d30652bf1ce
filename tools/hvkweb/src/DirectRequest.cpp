/*
 * Sends one HTTP request through QORHttpClient, preceded by a GET for the CSRF token when the
 * request asks for one. SendDirect fetches the token with a client of its own, then gives a second
 * client the caller's header lines, the token and the security context, and hands it to Exchange,
 * which opens, sends and reads. Headers have to be added before Exchange runs. The first step that
 * fails ends the whole call with false.
 */
#include "DirectRequest.h"

#include "AsciiText.h"
#include "JsonText.h"
#include "QORHttpClient.h"
#include "QORHttpFlags.h"
#include "QORHvkWireFormat.h"

namespace hvkweb {

namespace {

// A buffer of the HTTP client, released once.
struct ClientBuffer {
  char* data = nullptr;
  unsigned long length = 0;
  ~ClientBuffer() { QORHttpFreeBuffer(data); }
};

// A failed query and an absent header both give an empty string, so a missing status text does not
// fail the exchange. The text is copied out before the buffer's destructor releases it.
std::string HeaderText(QORHttpClient& client, unsigned level) {
  ClientBuffer buffer;
  unsigned long index = 0;
  if (client.GetResponseHeaders(&buffer.data, &buffer.length, &index, level, nullptr) != 0 || !buffer.data) return {};
  return std::string(buffer.data, buffer.length);
}

[[nodiscard]] bool AddLine(QORHttpClient& client, const std::string& name, const std::string& value) {
  const std::string line = name + ": " + value + "\r\n";
  return client.AddRequestHeaders(line.c_str(), QOR_HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA) == 0;
}

// One exchange; false without a whole answer.
[[nodiscard]] bool Exchange(QORHttpClient& client, const std::string& method, const std::string& url,
                            const std::string* body, DirectAnswer& answer) {
  if (client.OpenRequest(method.c_str(), url.c_str(), QOR_INTERNET_FLAG_KEEP_CONNECTION, nullptr) != 0) return false;
  // With a body, the length is announced first, then the bytes are sent and the request is closed;
  // the chain stops at the first call that does not answer 0. An empty but non-null body takes
  // this road too, with length 0.
  const bool sent = body ? client.BeginSendRequest(0, body->size()) == 0 &&
                               client.SendRawData(body->data(), body->size()) == 0 && client.CloseRequest() == 0
                         : client.SendRequest(nullptr, 0) == 0;
  if (!sent) return false;
  // The status is read before the download, so when the download fails, `answer` already holds the
  // code and status although the result is false.
  answer.code = HeaderText(client, QOR_HTTP_QUERY_STATUS_CODE);
  answer.status = HeaderText(client, QOR_HTTP_QUERY_STATUS_TEXT);
  QORUnicodeString downloaded;
  if (client.Download(downloaded) != 0) return false;
  answer.body = downloaded.Str();
  return true;
}

// The token of the CSRF answer, {"csrf":{"value":TOKEN}}; empty when it holds none.
std::string TokenOf(const std::string& body) {
  // Parsing without exceptions turns malformed text into a discarded value, which is no object and
  // so gives an empty token. A token that is a number or null gives an empty one as well, instead
  // of throwing.
  const Json root = Json::parse(body, nullptr, false);
  if (!root.is_object() || !root.contains("csrf") || !root["csrf"].is_object()) return {};
  const Json& value = root["csrf"].value("value", Json());
  return value.is_string() ? value.get<std::string>() : std::string();
}

}  // namespace

// The comparison is exact: a lower-case "post" counts as a method without a body.
bool TakesBody(const std::string& method) { return method == "POST" || method == "PUT"; }

bool SendDirect(const DirectRequest& request, DirectAnswer& answer) {
  std::string token;
  if (request.csrf) {
    QORHttpClient tokenClient(nullptr, 1, 1);
    // As the web manager's: an answer larger than a token's is not read.
    tokenClient.LimitAnswer(QORHttpSettings::Get().maxCsrfAnswerBytes);
    DirectAnswer tokenAnswer;
    if (!AddLine(tokenClient, "Cache-control", "no-cache") ||
        !Exchange(tokenClient, "GET", request.server + qorwire::kCsrfPath, nullptr, tokenAnswer))
      return false;
    token = TokenOf(tokenAnswer.body);
  }
  QORHttpClient client(nullptr, 1, 1);
  for (const std::string& line : request.headerLines) {
    // A line without a colon is taken whole as the name, since find then answers npos. The two
    // reserved names are dropped in any letter case, the token's also when no CSRF token was asked
    // for.
    const std::string name = line.substr(0, line.find(':'));
    if (EqualsIgnoringCase(name, qorwire::kSecurityContextHeader) || EqualsIgnoringCase(name, qorwire::kCsrfTokenHeader))
      continue;
    if (client.AddRequestHeaders((line + "\r\n").c_str(), QOR_HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA) != 0) return false;
  }
  if (request.csrf && !AddLine(client, qorwire::kCsrfTokenHeader, token)) return false;
  if (!AddLine(client, qorwire::kSecurityContextHeader, request.securityContext)) return false;
  // For other methods request.body is ignored, even when it is filled.
  const bool withBody = TakesBody(request.method);
  return Exchange(client, request.method, request.server + request.path, withBody ? &request.body : nullptr, answer);
}

}  // namespace hvkweb

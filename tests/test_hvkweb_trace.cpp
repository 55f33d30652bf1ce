// What -v and the progress line show: secrets redacted from header lines, an exchange in
// its traced shape, the progress text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ExchangeTrace.h"
#include "HeaderRedaction.h"
#include "KnownSecrets.h"
#include "ProgressLine.h"

namespace {

using Lines = std::vector<std::string>;

TEST(HeaderRedaction, SecretFieldsLoseTheirValuesWhateverTheCase) {
  struct Case {
    const char* name;
    Lines lines;
    Lines shown;
  };
  const Case cases[] = {
      {"every secret field",
       {"SecurityContext: ctx-1", "ZEL_CSRF_TOKEN: tok-2", "Cookie: JSESSIONID=s3", "Set-Cookie: JSESSIONID=s3; Path=/",
        "Authorization: Basic dTpw", "Proxy-Authorization: Basic cDpx"},
       {"SecurityContext: <redacted>", "ZEL_CSRF_TOKEN: <redacted>", "Cookie: <redacted>", "Set-Cookie: <redacted>",
        "Authorization: <redacted>", "Proxy-Authorization: <redacted>"}},
      {"names in other cases",
       {"securitycontext: a", "zel_csrf_token: b", "COOKIE: c", "set-COOKIE: d", "AUTHORIZATION: e",
        "proxy-authorization: f"},
       {"securitycontext: <redacted>", "zel_csrf_token: <redacted>", "COOKIE: <redacted>", "set-COOKIE: <redacted>",
        "AUTHORIZATION: <redacted>", "proxy-authorization: <redacted>"}},
      {"no blank, a blank before the colon, no value",
       {"Cookie:c=1", "Cookie : c=2", "Authorization:"},
       {"Cookie: <redacted>", "Cookie : <redacted>", "Authorization: <redacted>"}},
      {"a Set-Cookie2 field", {"Set-Cookie2: a=b; Version=1"}, {"Set-Cookie2: <redacted>"}},
      {"a folded secret value",
       {"Authorization: Basic", "\t dTpw", "Accept: */*"},
       {"Authorization: <redacted>", "\t <redacted>", "Accept: */*"}},
      {"other lines as they were",
       {"POST /plm/x?a=b HTTP/1.1", "HTTP/1.1 200 OK", "Host: 127.0.0.1:80", "X-Cookie-Note: keep",
        "CookieJar: keep", "Content-Length: 5", "X-Long: a", " b", "not a field", ""},
       {"POST /plm/x?a=b HTTP/1.1", "HTTP/1.1 200 OK", "Host: 127.0.0.1:80", "X-Cookie-Note: keep",
        "CookieJar: keep", "Content-Length: 5", "X-Long: a", " b", "not a field", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hvkweb::RedactHeaderLines(c.lines), c.shown);
  }
}

TEST(HeaderRedaction, AnyFieldThatHoldsAKnownSecret) {
  hvkweb::KnownSecrets secrets;
  secrets.Add("tok-123456");
  secrets.Add("sess-abcdef");
  secrets.Add("ctx-1");
  struct Case {
    const char* name;
    Lines lines;
    Lines shown;
  };
  const Case cases[] = {
      {"echoed in fields of any name",
       {"X-CSRF-Token: tok-123456", "Location: /login?t=tok-123456&x=1", "X-Session: was sess-abcdef",
        "X-Context: ctx-1"},
       {"X-CSRF-Token: <redacted>", "Location: <redacted>", "X-Session: <redacted>", "X-Context: <redacted>"}},
      {"in a folded continuation",
       {"X-Long: a", " tok-123456", "X-Next: b"},
       {"X-Long: a", " <redacted>", "X-Next: b"}},
      {"fields without them as they were",
       {"Location: /login", "X-Token: tok-9", "HTTP/1.1 302 Found"},
       {"Location: /login", "X-Token: tok-9", "HTTP/1.1 302 Found"}},
      {"redaction by name stays", {"Cookie: short=1"}, {"Cookie: <redacted>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hvkweb::RedactHeaderLines(c.lines, secrets), c.shown);
  }
}

TEST(ExchangeTrace, HowTheExchangeWentAndTheStartOfARefusal) {
  QORHttpExchange exchange;
  exchange.method = "POST";
  exchange.url = "https://plm.example/plm/x";
  exchange.completed = true;
  exchange.statusCode = 403;
  exchange.httpVersion = "HTTP/2";
  exchange.proxy = "http://proxy.example:3128";
  exchange.remoteAddress = "192.0.2.9:3128";
  exchange.connectionsOpened = 1;
  exchange.resends = 1;
  exchange.tls = {"TLSv1.3", "TLS_AES_256_GCM_SHA384", "CN=plm.example", "CN=Example CA", "Jan  3 14:00:00 2028 GMT"};
  const std::string body = "{\"message\":\"token tok-123456 refused\"}\n" + std::string(600, 'z');
  exchange.responseBody = body;
  exchange.receivedHeaderLines = {"HTTP/2 403", "x-echo: tok-123456"};
  hvkweb::KnownSecrets secrets;
  secrets.Add("tok-123456");
  EXPECT_EQ(hvkweb::TraceExchange(exchange, secrets),
            "> POST https://plm.example/plm/x\n"
            "< HTTP/2 403\n"
            "< x-echo: <redacted>\n"
            "* using HTTP/2\n"
            "* through the proxy http://proxy.example:3128\n"
            "* connected to 192.0.2.9:3128\n"
            "* TLSv1.3, cipher TLS_AES_256_GCM_SHA384\n"
            "* server certificate: subject CN=plm.example; issuer CN=Example CA; expires Jan  3 14:00:00 2028 GMT\n"
            "* sent again on a fresh connection: the server had closed the kept one\n"
            "* body: {\"message\":\"token <redacted> refused\"}\\x0a" +
                std::string(hvkweb::kTracedBodyBytes - 39, 'z') +
                " ...\n"
                "* 0 bytes sent, 0 bytes received in 0.000 s\n");

  QORHttpExchange direct;
  direct.method = "GET";
  direct.url = "http://127.0.0.1:8080/plm/x";
  direct.completed = true;
  direct.statusCode = 200;
  direct.responseBody = "not shown: the answer was not refused";
  direct.httpVersion = "HTTP/1.1";
  direct.proxySkipped = "loopback host";
  direct.remoteAddress = "127.0.0.1:8080";
  direct.resends = 2;
  EXPECT_EQ(hvkweb::TraceExchange(direct),
            "> GET http://127.0.0.1:8080/plm/x\n"
            "* using HTTP/1.1\n"
            "* no proxy: loopback host\n"
            "* on a kept connection to 127.0.0.1:8080\n"
            "* sent again on a fresh connection 2 times: the server had closed the kept one\n"
            "* 0 bytes sent, 0 bytes received in 0.000 s\n");
}

TEST(ExchangeTrace, SentThenReceivedThenSizesWithoutSecrets) {
  QORHttpExchange exchange;
  exchange.method = "POST";
  exchange.url = "http://127.0.0.1:8080/plm/resources/v1/kvrt/versiongraph?withCopyFrom=1";
  exchange.completed = true;
  exchange.bytesSent = 57;
  exchange.bytesReceived = 1234;
  exchange.seconds = 0.0126;
  exchange.sentHeaderLines = {"POST /plm/resources/v1/kvrt/versiongraph?withCopyFrom=1 HTTP/1.1",
                              "Host: 127.0.0.1:8080", "Cookie: JSESSIONID=s3", "SecurityContext: ctx-1"};
  exchange.receivedHeaderLines = {"HTTP/1.1 100 Continue", "HTTP/1.1 200 OK", "Set-Cookie: a=b",
                                 "X-Note: \x1b]0;title\x07\xff"};
  EXPECT_EQ(hvkweb::TraceExchange(exchange),
            "> POST http://127.0.0.1:8080/plm/resources/v1/kvrt/versiongraph?withCopyFrom=1\n"
            "> Host: 127.0.0.1:8080\n"
            "> Cookie: <redacted>\n"
            "> SecurityContext: <redacted>\n"
            "< HTTP/1.1 100 Continue\n"
            "< HTTP/1.1 200 OK\n"
            "< Set-Cookie: <redacted>\n"
            "< X-Note: \\x1b]0;title\\x07\\xff\n"
            "* 57 bytes sent, 1234 bytes received in 0.013 s\n");

  QORHttpExchange refused;
  refused.method = "GET";
  refused.url = "http://127.0.0.1:9/plm/resources/v1/application/CSRF";
  EXPECT_EQ(hvkweb::TraceExchange(refused),
            "> GET http://127.0.0.1:9/plm/resources/v1/application/CSRF\n"
            "* no complete answer: 0 bytes sent, 0 bytes received in 0.000 s\n");
}

TEST(ProgressText, BytesTotalWhenKnownAndRate) {
  struct Case {
    QORHttpProgress progress;
    const char* text;
  };
  const Case cases[] = {
      {{.bytesReceived = 512, .seconds = 2}, "512 B received, 256 B/s"},
      {{.bytesReceived = 1536, .bytesExpected = 3072, .seconds = 1.5}, "1.5 KiB of 3.0 KiB received (50%), 1.0 KiB/s"},
      {{.bytesSent = 1 << 20, .bytesToSend = 4 << 20, .seconds = 2}, "1.0 MiB of 4.0 MiB sent (25%), 512.0 KiB/s"},
      {{.bytesSent = 10, .bytesToSend = 10, .bytesReceived = 0, .bytesExpected = 0, .seconds = 1},
       "0 B received, 0 B/s"},
      {{.bytesReceived = 3, .bytesExpected = 3, .seconds = 0}, "3 B of 3 B received (100%), 0 B/s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(hvkweb::ProgressText(c.progress), c.text);
  }
}

}  // namespace

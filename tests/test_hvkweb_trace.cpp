// What -v and the progress line show: secrets redacted from header lines, an exchange in
// its traced shape, the progress text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ExchangeTrace.h"
#include "HeaderRedaction.h"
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

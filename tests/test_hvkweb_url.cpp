// --server URLs: split into the connection's parts, or refused with the reason.
#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>

#include "ServerUrl.h"

namespace {

using hvkweb::ParseServerUrl;
using hvkweb::ServerUrl;

TEST(ServerUrl, AcceptedUrlsSplitIntoTheConnectionParts) {
  struct Case {
    const char* text;
    ServerUrl expected;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/plm", {"http", "127.0.0.1", "8080", "plm"}},
      {"http://127.0.0.1:8080/", {"http", "127.0.0.1", "8080", ""}},
      {"http://127.0.0.1:8080", {"http", "127.0.0.1", "8080", ""}},
      // The module adds the slash before the uri itself and its paths begin with one.
      {"https://plm.example.test:443//space/plm/", {"https", "plm.example.test", "443", "space/plm"}},
      {"HTTPS://plm-1.example.test/3dspace", {"https", "plm-1.example.test", "443", "3dspace"}},
      {"http://localhost/plm", {"http", "localhost", "80", "plm"}},
      {"http://[::1]:9000/plm", {"http", "[::1]", "9000", "plm"}},
      {"http://[::1]/", {"http", "[::1]", "80", ""}},
      {"http://[fe80::1%25eth0]:8080/plm", {"http", "[fe80::1%25eth0]", "8080", "plm"}},
      {"http://127.0.0.1:008080/plm", {"http", "127.0.0.1", "8080", "plm"}},
      {"http://xn--bcher-kva.example/plm", {"http", "xn--bcher-kva.example", "80", "plm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ServerUrl url;
    std::string error;
    ASSERT_TRUE(ParseServerUrl(c.text, url, error)) << error;
    EXPECT_EQ(url.protocol, c.expected.protocol);
    EXPECT_EQ(url.host, c.expected.host);
    EXPECT_EQ(url.port, c.expected.port);
    EXPECT_EQ(url.uri, c.expected.uri);
  }
}

TEST(ServerUrl, RefusedUrlsSayWhatIsWrong) {
  struct Case {
    const char* text;
    const char* why;
  };
  const Case cases[] = {
      {"", "empty"},
      {"127.0.0.1:8080/plm", "names no protocol"},
      {"://127.0.0.1:8080/plm", "names no protocol"},
      {"ftp://127.0.0.1:21/plm", "protocol \"ftp\" is not supported"},
      {"http://:8080/plm", "no host name"},
      {"http:///plm", "no host name"},
      {"http://127.0.0.1:/plm", "port \"\" is not a number"},
      {"http://127.0.0.1:0/plm", "port \"0\" is not a number from 1 to 65535"},
      {"http://127.0.0.1:65536/plm", "port \"65536\""},
      {"http://127.0.0.1:12ab/plm", "port \"12ab\""},
      {"http://127.0.0.1:8080:9090/plm", "port \"8080:9090\""},
      {"http://user:secret@127.0.0.1:8080/plm", "user names or passwords"},
      {"http://user@127.0.0.1:8080/plm", "user names or passwords"},
      // Not a port of 127.0.0.1: libcurl would reach localhost:18302 with a user name.
      {"http://127.0.0.1:18399@localhost:18302/plm", "user names or passwords"},
      {"http://127.0.0.1:8080/plm?", "no query or fragment"},
      {"http://127.0.0.1:8080/plm#", "no query or fragment"},
      {"http://127.0.0.1:8080?x=1", "no query or fragment"},
      {"http://pl%2Fm:8080/", "is not a host name"},
      {"http://pl%40m:8080/", "is not a host name"},
      {"http://pl%20m:8080/", "is not a host name"},
      {"http://pl%0Am:8080/", "is not a host name"},
      {"http://pl\x1bm:8080/", "blank or a control character"},
      {"http://pl\x7fm:8080/", "blank or a control character"},
      {"http:/127.0.0.1:8080/plm", "names no protocol"},
      {"http//127.0.0.1:8080/plm", "names no protocol"},
      {"gopher://127.0.0.1:70/plm", "protocol \"gopher\" is not supported"},
      {"http://127.0.0.1:8080/plm?x=1", "no query or fragment"},
      {"http://127.0.0.1:8080/plm#top", "no query or fragment"},
      {"http://127.0.0.1:8080/my plm", "blank or a control character"},
      {"http://127.0.0.1:8080/plm\r\nX-Evil: 1", "blank or a control character"},
      {"http://pl*m:8080/", "is not a host name"},
      {"http://[::1/plm", "is not a bracketed IPv6 address"},
      {"http://[::1]x:80/plm", "port \"x:80\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ServerUrl url;
    std::string error;
    EXPECT_FALSE(ParseServerUrl(c.text, url, error));
    EXPECT_THAT(error, testing::HasSubstr(c.why));
  }
}

// Sets LC_CTYPE for the life of the object, as hvkweb's main does from the environment.
class ScopedCharacterLocale {
 public:
  explicit ScopedCharacterLocale(const char* name) : m_old(std::setlocale(LC_CTYPE, nullptr)) {
    m_set = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~ScopedCharacterLocale() { std::setlocale(LC_CTYPE, m_old.c_str()); }
  bool Set() const { return m_set; }

 private:
  std::string m_old;
  bool m_set = false;
};

TEST(ServerUrl, InternationalHostNamesTravelInTheirAsciiForm) {
  if ((curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_IDN) == 0)
    GTEST_SKIP() << "libcurl is built without IDN";
  const ScopedCharacterLocale utf8("C.UTF-8");
  ASSERT_TRUE(utf8.Set());
  ServerUrl url;
  std::string error;
  ASSERT_TRUE(
      ParseServerUrl("https://b\xc3\xbc"
                     "cher.example:8443/plm",
                     url, error))
      << error;
  EXPECT_EQ(url.host, "xn--bcher-kva.example");
  EXPECT_EQ(url.port, "8443");
  // Bytes that are no UTF-8 name no host in any locale.
  EXPECT_FALSE(
      ParseServerUrl("https://b\xfc"
                     "cher.example/plm",
                     url, error));
  EXPECT_THAT(error, testing::HasSubstr("host name"));
}

}  // namespace

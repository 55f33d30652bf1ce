// --server URLs: split into the connection's parts, or refused with the reason.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
      {"http://127.0.0.1:8080/plm?x=1", "no query or fragment"},
      {"http://127.0.0.1:8080/plm#top", "no query or fragment"},
      {"http://127.0.0.1:8080/my plm", "blank or a control character"},
      {"http://127.0.0.1:8080/plm\r\nX-Evil: 1", "blank or a control character"},
      {"http://pl*m:8080/", "is not a host name"},
      {"http://[::1/plm", "is not a bracketed IPv6 address"},
      {"http://[::1]x:80/plm", "unexpected text after the IPv6 address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ServerUrl url;
    std::string error;
    EXPECT_FALSE(ParseServerUrl(c.text, url, error));
    EXPECT_THAT(error, testing::HasSubstr(c.why));
  }
}

}  // namespace

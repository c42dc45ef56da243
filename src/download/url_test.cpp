#include "download/url.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "common/testing/test_names.h"

namespace netupdate::download {
namespace {

struct UrlCase {
  const char* url;
  const char* target;
  const char* hostHeader;
  const char* hostName;
  std::uint16_t port;
};

void PrintTo(const UrlCase& c, std::ostream* out) {
  *out << c.url;
}

class UrlSplitTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlSplitTest, GivesTargetHostAndPort) {
  const UrlCase& c = GetParam();
  const TUrl url = TUrl::split(c.url);
  EXPECT_EQ(url.requestTarget(), c.target);
  EXPECT_EQ(url.hostHeader(), c.hostHeader);
  EXPECT_EQ(url.hostName(), c.hostName);
  EXPECT_EQ(url.portNumber(), c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, UrlSplitTest,
    ::testing::Values(
        UrlCase{"http://www.nav.gov.hu/nav/archiv/szolgaltatasok/uzemanyag_elszamolas/"
                "2018_uzemanyagarak.html",
                "/nav/archiv/szolgaltatasok/uzemanyag_elszamolas/2018_uzemanyagarak.html",
                "www.nav.gov.hu", "www.nav.gov.hu", 80},
        UrlCase{"http://host:8080/a?b#c", "/a?b", "host:8080", "host", 8080},
        UrlCase{"http://host", "/", "host", "host", 80},
        UrlCase{"http://host?q", "/?q", "host", "host", 80},
        UrlCase{"http://host/dir/#frag?notquery", "/dir/", "host", "host", 80},
        UrlCase{"http://host/a?", "/a", "host", "host", 80},
        // The default port written out is still the default: no port in Host.
        UrlCase{"http://host:80/", "/", "host", "host", 80},
        UrlCase{"HTTP://host:443/", "/", "host:443", "host", 443},
        UrlCase{"https://host/", "/", "host", "host", 443},
        // Ports compare as text; one that is no number connects to 80.
        UrlCase{"http://host:080/", "/", "host:080", "host", 80},
        UrlCase{"http://host:web/", "/", "host:web", "host", 80},
        UrlCase{"http://host:99999/", "/", "host:99999", "host", 80},
        UrlCase{"http://user:secret@host/x", "/x", "host", "host", 80},
        UrlCase{"http://a@b@host/x", "/x", "host", "host", 80},
        UrlCase{"http://[::1]:8080/x", "/x", "[::1]:8080", "::1", 8080},
        UrlCase{"http://[::1]/x", "/x", "[::1]", "::1", 80},
        UrlCase{"http:\\\\host\\dir\\page.html?a\\b", "/dir/page.html?a\\b", "host", "host", 80},
        UrlCase{"http://host/a%20b/c d", "/a%20b/c d", "host", "host", 80}),
    [](const auto& param) { return common::testNameOf(param.param.url); });

TEST(UrlSplit, SeparatesPathFromDocument) {
  const TUrl url = TUrl::split("http://h/nav/archiv/2018_uzemanyagarak.html");
  EXPECT_EQ(url.path, "/nav/archiv/");
  EXPECT_EQ(url.document, "2018_uzemanyagarak.html");
  EXPECT_EQ(url.protocol, "http");
}

TEST(UrlSplit, KeepsUserInformationApart) {
  const TUrl url = TUrl::split("http://user:pa:ss@host:81/");
  EXPECT_EQ(url.username, "user");
  EXPECT_EQ(url.password, "pa:ss");
  EXPECT_EQ(url.host, "host");
  EXPECT_EQ(url.port, "81");
}

TEST(UrlSplit, OtherSchemesNeedAPort) {
  for (const char* text : {"ftp://host/file", "host/file", "gopher://host"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(
        {
          try {
            TUrl::split(text).effectivePort();
          } catch (const common::Error& error) {
            EXPECT_STREQ(error.what(), "Unknown Protocol");
            throw;
          }
        },
        common::Error);
  }
  EXPECT_EQ(TUrl::split("ftp://host:2121/file").portNumber(), 2121);
}

}  // namespace
}  // namespace netupdate::download

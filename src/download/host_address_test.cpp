#include "download/host_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace netupdate::download {
namespace {

// Both TLS connectors read a host by this one rule; an address the resolver
// would also take ("1234", octal or short IPv4) stays a name, so the
// certificate is checked for what the URL says, the same on every platform.
TEST(HostAddress, AddressesAreWhatInetPtonReads) {
  struct Case {
    std::string host;
    bool address;
  };
  const std::vector<Case> cases{
      {"127.0.0.1", true},
      {"0.0.0.0", true},
      {"255.255.255.255", true},
      {"1234", false},
      {"10.1", false},
      {"1.2.3", false},
      {"1.2.3.4.5", false},
      {"1.2.3.4.", false},
      {".1.2.3.4", false},
      {"1..3.4", false},
      {"256.1.1.1", false},
      {"010.0.0.1", false},
      {"1.2.3.0x1", false},
      {"1.2.3.-4", false},
      {"1.2.3.1000", false},
      {"::1", true},
      {"::", true},
      {"1::", true},
      {"fe80::1", true},
      {"2001:DB8:0:0:0:0:0:1", true},
      {"2001:db8:0:0:0:0:0:1:2", false},
      {"1:2:3:4:5:6:7::", true},
      {"1:2:3:4:5:6:7:8::", false},
      {"::1:2:3:4:5:6:7:8", false},
      {"::ffff:127.0.0.1", true},
      {"1:2:3:4:5:6:127.0.0.1", true},
      {"1:2:3:4:5:6:7:127.0.0.1", false},
      {"::127.0.0.1:1", false},
      {"::ffff:010.0.0.1", false},
      {"1::2::3", false},
      {":::", false},
      {":1", false},
      {"1:", false},
      {"12345::1", false},
      {"fe80::1%eth0", false},
      {"[::1]", false},
      {"g::1", false},
      {"localhost", false},
      {"www.nav.gov.hu", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isIpAddress(c.host), c.address) << '"' << c.host << '"';
  }
}

TEST(HostAddress, UrlHostBracketsIpv6Only) {
  EXPECT_EQ(urlHost("::1"), "[::1]");
  EXPECT_EQ(urlHost("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(urlHost("localhost"), "localhost");
}

}  // namespace
}  // namespace netupdate::download

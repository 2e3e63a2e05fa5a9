#include "net/base/hostlookup.h"

#include <netdb.h>

#include <string>
#include <vector>

#include "testing/test.h"

namespace {

IPAddress Ip(const char* text) { return StringToIPAddressOrDie(text); }

TEST_CASE("A literal is its own one address") {
  std::vector<IPAddress> ips;
  EXPECT(HostLookup::LookupAll("2001:db8::1", &ips, nullptr, nullptr));
  EXPECT_EQ(ips, std::vector<IPAddress>{Ip("2001:db8::1")});
  IPAddress ip;
  EXPECT(HostLookup::Lookup("10.1.2.3", &ip, nullptr, nullptr));
  EXPECT_EQ(ip, Ip("10.1.2.3"));
  in_addr a;
  EXPECT(HostLookup::Lookup("10.1.2.3", &a, nullptr, nullptr));
  EXPECT_EQ(IPAddress(a), Ip("10.1.2.3"));
}

TEST_CASE("The IPv4 lookup of an IPv6-only host fails with NO_DATA") {
  in_addr a;
  a.s_addr = 12345;
  std::string error;
  int code = 0;
  EXPECT_FALSE(HostLookup::Lookup("::1", &a, &error, &code));
  EXPECT_EQ(code, NO_DATA);
  EXPECT_EQ(error, hstrerror(NO_DATA));
  EXPECT_EQ(a.s_addr, 12345u);
}

TEST_CASE("Names resolve through the system resolver, IPv4 first") {
  // /etc/hosts names localhost.
  std::vector<IPAddress> ips;
  std::string canonical, error;
  int code = -1;
  EXPECT(HostLookup::GetIPAddrInfo("localhost", &ips, &canonical, &code, &error));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(error, gai_strerror(0));
  REQUIRE_FALSE(ips.empty());
  EXPECT_EQ(ips.front(), IPAddress::Loopback4());
  EXPECT(HostLookup::LookupAll("localhost", &ips, nullptr, nullptr));
  EXPECT(HostLookup::AnySameIP("localhost", "127.0.0.1"));
  EXPECT_FALSE(HostLookup::AnySameIP("localhost", "192.0.2.99"));
}

}  // namespace

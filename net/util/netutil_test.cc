#include "net/util/netutil.h"

#include <errno.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/ioctl.h>

#include <map>
#include <string>

#include "base/process_facts.h"
#include "net/util/address_selection.h"
#include "net/util/socket_calls.h"
#include "strings/hostport.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

IPAddress Ip(const char* text) { return StringToIPAddressOrDie(text); }

TEST_CASE("ParseHostPortString needs a port and brackets only around IPv6") {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
  } cases[] = {
      {"example:80", true, "example", 80},  {"[::1]:8080", true, "::1", 8080},
      {":80", true, "", 80},                {"host:0000080", true, "host", 80},
      {"1.2.3.4:65535", true, "1.2.3.4", 65535},
      {"example", false, "", 0},            {"example:", false, "", 0},
      {"::1", false, "", 0},                {"host:65536", false, "", 0},
      {"host:8a", false, "", 0},            {"[1.2.3.4]:80", false, "", 0},
      {"[::1", false, "", 0},               {"[::1]", false, "", 0},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    std::string host = "untouched";
    uint16 port = 7;
    EXPECT_EQ(ParseHostPortString(c.text, &host, &port), c.ok);
    EXPECT_EQ(host, c.ok ? c.host : "untouched");
    EXPECT_EQ(port, c.ok ? c.port : 7);
  }
}

TEST_CASE("HostFromHostPort strips the port and brackets, or returns the text whole") {
  struct Case {
    const char* text;
    const char* host;
  } cases[] = {
      {"[::1]:80", "::1"},  {"[::1]", "::1"},         {"example:80", "example"},
      {"example", "example"}, {"example:", "example:"}, {"example:8a", "example:8a"},
      {"example:99999", "example:99999"}, {"[1.2.3.4]:80", "[1.2.3.4]:80"},
      {"[::1:80", "[::1:80"}, {"2001:db8::1", "2001:db8::1"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    EXPECT_EQ(HostFromHostPort(c.text), c.host);
  }
}

TEST_CASE("HostPortToAddress resolves literals and names, or says why not") {
  SocketAddress address;
  std::string error = "stale";
  EXPECT(HostPortToAddress("127.0.0.1:80", &address, &error));
  EXPECT_EQ(address, SocketAddress(IPAddress::Loopback4(), 80));
  EXPECT(error.empty());
  EXPECT(HostPortToAddress("[::1]:443", &address, nullptr));
  EXPECT_EQ(address, SocketAddress(IPAddress::Loopback6(), 443));
  // /etc/hosts names localhost.
  EXPECT(HostPortToAddress("localhost:8080", &address, &error));
  EXPECT(IsLoopbackIPAddress(address.host()));
  EXPECT_EQ(address.port(), 8080);

  const SocketAddress before = address;
  EXPECT_FALSE(HostPortToAddress("localhost", &address, &error));
  EXPECT_EQ(error, "could not parse host:port spec");
  EXPECT_EQ(address, before);

  sockaddr_in sin;
  memset(&sin, 0, sizeof(sin));
  EXPECT(HostPortToAddress("10.1.2.3:0000080", &sin, &error));
  EXPECT_EQ(SocketAddress(sin), SocketAddress(Ip("10.1.2.3"), 80));
  // An IPv6 literal has no IPv4 address.
  EXPECT_FALSE(HostPortToAddress("[::1]:80", &sin, &error));
  EXPECT_EQ(error, hstrerror(NO_DATA));
  in_addr a;
  EXPECT(HostToAddress("10.9.8.7", &a, &error));
  EXPECT_EQ(IPAddress(a), Ip("10.9.8.7"));

  EXPECT_DEATH(HostPortToAddress("a:1", static_cast<SocketAddress*>(nullptr), nullptr),
               "'addr' Must be non NULL");
  EXPECT_DEATH(HostPortToAddress("a:1", static_cast<sockaddr_in*>(nullptr), nullptr),
               "'addr' Must be non NULL");
}

TEST_CASE("HostPortIsLocal knows loopback literals, localhost and this machine's name") {
  EXPECT(HostPortIsLocal("localhost:80"));
  EXPECT(HostPortIsLocal("127.0.0.1:1"));
  EXPECT(HostPortIsLocal("[::1]:1"));
  EXPECT(HostPortIsLocal(Hostname()));
  EXPECT_FALSE(HostPortIsLocal("192.0.2.77:80"));
}

TEST_CASE("Address classes") {
  struct Case {
    const char* ip;
    bool private_ip, link_local, multicast, nonroutable;
  } cases[] = {
      {"10.1.2.3", true, false, false, true},
      {"172.31.255.255", true, false, false, true},
      {"172.32.0.0", false, false, false, false},
      {"192.168.1.1", true, false, false, true},
      {"100.64.0.1", true, false, false, true},
      {"100.128.0.1", false, false, false, false},
      {"fd00::1", true, false, false, true},
      {"::ffff:10.0.0.1", false, false, false, true},
      {"2002:a00:1::", false, false, false, true},
      {"2002:b16:212c::", false, false, false, false},  // 11.22.33.44
      {"0.1.2.3", false, false, false, true},
      {"192.0.2.7", false, false, false, true},
      {"2001:db8::5", false, false, false, true},
      {"240.0.0.1", false, false, false, true},
      {"fec0::1", false, false, false, true},
      {"ff02::1", false, false, true, true},
      {"224.0.0.1", false, false, true, true},
      {"169.254.1.1", false, true, false, true},
      {"fe80::1", false, true, false, true},
      {"::ffff:169.254.1.1", false, false, false, true},
      {"11.22.33.44", false, false, false, false},
      {"2001:4860::1", false, false, false, false},
  };
  for (const Case& c : cases) {
    CAPTURE(c.ip);
    EXPECT_EQ(IsPrivateIP(Ip(c.ip)), c.private_ip);
    EXPECT_EQ(IsLinkLocalIP(Ip(c.ip)), c.link_local);
    EXPECT_EQ(IsMulticastIP(Ip(c.ip)), c.multicast);
    EXPECT_EQ(IsNonRoutableIP(Ip(c.ip)), c.nonroutable);
  }
  EXPECT_FALSE(IsPrivateIP(IPAddress()));

  EXPECT(ContainsOnlyPrivateAddresses(StringToIPRangeOrDie("10.1.0.0/16")));
  EXPECT_FALSE(ContainsOnlyPrivateAddresses(StringToIPRangeOrDie("10.0.0.0/7")));
  EXPECT(ContainsOnlyPrivateAddresses(StringToIPRangeOrDie("fd12::/16")));
  EXPECT(ContainsOnlyLinkLocalAddresses(StringToIPRangeOrDie("169.254.3.0/24")));
  EXPECT_FALSE(ContainsOnlyLinkLocalAddresses(StringToIPRangeOrDie("169.0.0.0/8")));
}

TEST_CASE("This kernel supports both families") {
  EXPECT(IPv4AddressFamilySupported());
  EXPECT(IPv6AddressFamilySupported());
}

// An interface table for the netmask ioctl: eth0 has a /20, or is missing.
bool eth0_present = true;
int FakeIoctl(int /*fd*/, unsigned long request, void* argument) {
  REQUIRE(request == SIOCGIFNETMASK);
  ifreq* r = static_cast<ifreq*>(argument);
  EXPECT_EQ(std::string(r->ifr_name), "eth0");
  EXPECT_EQ(r->ifr_netmask.sa_family, AF_INET);
  if (!eth0_present) {
    errno = ENODEV;
    return -1;
  }
  sockaddr_in mask;
  memset(&mask, 0, sizeof(mask));
  mask.sin_family = AF_INET;
  mask.sin_addr.s_addr = htonl(0xfffff000u);
  memcpy(&r->ifr_netmask, &mask, sizeof(mask));
  return 0;
}
int FailingSocket(int, int, int) {
  errno = EMFILE;
  return -1;
}

TEST_CASE("GetSystemNetmask reads eth0's netmask or reports the failing call") {
  netutil::SocketCalls calls = netutil::KernelSocketCalls();
  calls.ioctl = &FakeIoctl;
  netutil::SetSocketCallsForTesting(&calls);
  std::string netmask, error;
  eth0_present = true;
  EXPECT(GetSystemNetmask(&netmask, &error));
  EXPECT_EQ(netmask, "255.255.240.0");
  eth0_present = false;
  EXPECT_FALSE(GetSystemNetmask(&netmask, &error));
  EXPECT_EQ(error, "ioctl: " + std::string(strerror(ENODEV)));
  calls.socket = &FailingSocket;
  EXPECT_FALSE(GetSystemNetmask(&netmask, &error));
  EXPECT_EQ(error, "socket: " + std::string(strerror(EMFILE)));
  netutil::SetSocketCallsForTesting(nullptr);
}

TEST_CASE("IPv6 connectivity questions read this machine's networks") {
  {
    net_util_addrselect::ScopedMockMyNetworks mock(
        {{net_util_addrselect::kProd6to4, Ip("2002:a00:1::7")}});
    EXPECT_FALSE(IPv6GlobalUnicastRouteAvailable());
    IPAddress source;
    EXPECT(HasProd6to4Connectivity(&source));
    EXPECT_EQ(source, Ip("2002:a00:1::7"));
    EXPECT(HasProd6to4Connectivity(nullptr));
  }
  net_util_addrselect::ScopedMockMyNetworks mock(
      {{net_util_addrselect::kIPv6GlobalUnicast, Ip("2001:db8::7")}});
  EXPECT(IPv6GlobalUnicastRouteAvailable());
  IPAddress source = Ip("1.2.3.4");
  EXPECT_FALSE(HasProd6to4Connectivity(&source));
  EXPECT_EQ(source, Ip("1.2.3.4"));
}

}  // namespace

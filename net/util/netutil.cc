#include "net/util/netutil.h"

#include <errno.h>
#include <net/if.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <utility>

#include "base/logging.h"
#include "base/once.h"
#include "base/process_facts.h"
#include "base/strerror.h"
#include "net/base/hostlookup.h"
#include "net/util/address_selection.h"
#include "net/util/ip_table.h"
#include "net/util/socket_calls.h"
#include "strings/hostport.h"

namespace {

// Only presence counts.
typedef IPTable<bool> PrefixSet;

const char* const kNonRoutableStrings[] = {
    "0.0.0.0/8",     "::/128",         "127.0.0.0/8", "::1/128",   "192.0.2.0/24",
    "2001:db8::/32", "240.0.0.0/4",    "fec0::/10",   "169.254.0.0/16", "fe80::/10",
    "224.0.0.0/4",   "ff00::/8",
};
const char* const kLinkLocalStrings[] = {"169.254.0.0/16", "fe80::/10"};
const char* const kMulticastStrings[] = {"224.0.0.0/4", "ff00::/8"};
const char* const kPrivateRangeStrings[] = {"10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16",
                                            "100.64.0.0/10", "fc00::/7"};

// Built once by NetUtilOnceInit under netutil_once, never freed, then only
// read.
TavrelOnceType netutil_once = TAVREL_ONCE_INIT;
PrefixSet* nonroutable_table = nullptr;
PrefixSet* link_local_table = nullptr;
PrefixSet* multicast_table = nullptr;
PrefixSet* private_table = nullptr;
bool ipv4_address_family_supported = false;
bool ipv6_address_family_supported = false;

template <size_t n>
PrefixSet* BuildPrefixSet(const char* const (&ranges)[n]) {
  auto* set = new PrefixSet;
  for (const char* text : ranges) {
    IPRange range;
    CHECK(StringToIPRange(text, &range)) << "Invalid IP range " << text;
    CHECK(set->insert(std::make_pair(range, true)).second) << "duplicate range " << text;
  }
  return set;
}

bool CanCreateTcpSocket(int family) {
  const int fd = netutil::GetSocketCalls().socket(family, SOCK_STREAM, IPPROTO_TCP);
  if (fd < 0) return false;
  close(fd);
  return true;
}

void NetUtilOnceInit() {
  nonroutable_table = BuildPrefixSet(kNonRoutableStrings);
  link_local_table = BuildPrefixSet(kLinkLocalStrings);
  multicast_table = BuildPrefixSet(kMulticastStrings);
  private_table = BuildPrefixSet(kPrivateRangeStrings);
  ipv4_address_family_supported = CanCreateTcpSocket(AF_INET);
  ipv6_address_family_supported = CanCreateTcpSocket(AF_INET6);
}

void InitOnce() { TavrelOnceInit(&netutil_once, &NetUtilOnceInit); }

bool Contains(const PrefixSet* set, const IPAddress& ip) {
  return set->find_longest(ip) != set->end();
}

bool ContainsRange(const PrefixSet* set, const IPRange& range) {
  return set->find_longest(range) != set->end();
}

// Parses and resolves with lookup (bool(host, address*, error*)), then
// stores the endpoint with store.
template <typename Address, typename Lookup, typename Store>
bool ResolveHostPort(StringPiece hostport, std::string* error, Lookup lookup, Store store) {
  std::string host;
  uint16 port;
  if (!ParseHostPortString(hostport, &host, &port)) {
    if (error != nullptr) *error = "could not parse host:port spec";
    return false;
  }
  Address address;
  if (!lookup(host, &address, error)) return false;
  if (error != nullptr) error->clear();
  store(address, port);
  return true;
}

}  // namespace

std::string HostFromHostPort(StringPiece hostport) {
  std::string host;
  uint16 port;
  if (!ParseHostOptionalPortString(hostport, 0, &host, &port)) return hostport.ToString();
  return host;
}

bool HostToAddress(const char* host, in_addr* addr, std::string* error) {
  return HostLookup::Lookup(host, addr, error, nullptr);
}

bool HostPortToAddress(StringPiece hostport, sockaddr_in* addr, std::string* error) {
  CHECK_NOTNULL(addr);
  return ResolveHostPort<in_addr>(
      hostport, error,
      [](const std::string& host, in_addr* a, std::string* e) {
        return HostLookup::Lookup(host, a, e, nullptr);
      },
      [addr](const in_addr& a, uint16 port) {
        *addr = SocketAddress(IPAddress(a), port).ipv4_address();
      });
}

bool HostPortToAddress(StringPiece hostport, SocketAddress* addr, std::string* error) {
  CHECK_NOTNULL(addr);
  return ResolveHostPort<IPAddress>(
      hostport, error,
      [](const std::string& host, IPAddress* a, std::string* e) {
        return HostLookup::Lookup(host, a, e, nullptr);
      },
      [addr](const IPAddress& a, uint16 port) { *addr = SocketAddress(a, port); });
}

bool HostPortIsLocal(StringPiece hostport) {
  const std::string host = HostFromHostPort(hostport);
  IPAddress ip;
  if (StringToIPAddress(host, &ip) && IsCanonicalLoopbackIPAddress(ip)) return true;
  if (host == "localhost") return true;
  const char* const hostname = Hostname();
  if (host == hostname) return true;
  return HostLookup::AnySameIP(host, hostname);
}

bool IsPrivateIP(const IPAddress& ip) {
  switch (ip.address_family()) {
    case AF_INET: {
      const uint32 a = IPAddressToHostUInt32(ip);
      return (a & 0xffff0000u) == 0xc0a80000u ||  // 192.168.0.0/16
             (a & 0xfff00000u) == 0xac100000u ||  // 172.16.0.0/12
             (a & 0xff000000u) == 0x0a000000u ||  // 10.0.0.0/8
             (a & 0xffc00000u) == 0x64400000u;    // 100.64.0.0/10
    }
    case AF_INET6:
      return (ip.ipv6_address().s6_addr[0] & 0xfe) == 0xfc;  // fc00::/7
    default:
      return false;
  }
}

bool IsLinkLocalIP(const IPAddress& ip) {
  InitOnce();
  return Contains(link_local_table, ip);
}

bool IsMulticastIP(const IPAddress& ip) {
  InitOnce();
  return Contains(multicast_table, ip);
}

bool ContainsOnlyPrivateAddresses(const IPRange& range) {
  InitOnce();
  return ContainsRange(private_table, range);
}

bool ContainsOnlyLinkLocalAddresses(const IPRange& range) {
  InitOnce();
  return ContainsRange(link_local_table, range);
}

bool IsNonRoutableIP(const IPAddress& ip) {
  InitOnce();
  IPAddress unwrapped;
  if (!Get6to4IPv4Address(ip, &unwrapped) && !GetMappedIPv4Address(ip, &unwrapped)) {
    unwrapped = ip;
  }
  return IsPrivateIP(unwrapped) || Contains(nonroutable_table, unwrapped);
}

bool IPv4AddressFamilySupported() {
  InitOnce();
  return ipv4_address_family_supported;
}

bool IPv6AddressFamilySupported() {
  InitOnce();
  return ipv6_address_family_supported;
}

bool GetSystemNetmask(std::string* netmask, std::string* error) {
  CHECK_NOTNULL(netmask);
  CHECK_NOTNULL(error);
  const netutil::SocketCalls& calls = netutil::GetSocketCalls();
  const int fd = calls.socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) {
    *error = "socket: " + StrError(errno);
    return false;
  }
  ifreq request;
  memset(&request, 0, sizeof(request));
  strncpy(request.ifr_name, "eth0", sizeof(request.ifr_name) - 1);
  request.ifr_netmask.sa_family = AF_INET;
  if (calls.ioctl(fd, SIOCGIFNETMASK, &request) != 0) {
    *error = "ioctl: " + StrError(errno);
    close(fd);
    return false;
  }
  close(fd);
  sockaddr_in mask;
  memcpy(&mask, &request.ifr_netmask, sizeof(mask));
  *netmask = IPAddress(mask.sin_addr).ToString();
  return true;
}

bool IPv6GlobalUnicastRouteAvailable() {
  return net_util_addrselect::MyNetworks().count(net_util_addrselect::kIPv6GlobalUnicast) != 0;
}

bool HasProd6to4Connectivity(IPAddress* source) {
  const std::map<net_util_addrselect::NetworkType, IPAddress> networks =
      net_util_addrselect::MyNetworks();
  const auto it = networks.find(net_util_addrselect::kProd6to4);
  if (it == networks.end()) return false;
  if (source != nullptr) *source = it->second;
  return true;
}

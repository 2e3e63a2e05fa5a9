// Classification of addresses into Tavrel's network regions (production,
// corp, external, local) from a compiled-in prefix table, and the related
// membership tests: the China ranges, the bag-on-the-side range, and the
// IPv4 addresses that stand for IPv6 clients.
//
//   if (netutil::IsTavrelProductionIp(peer)) ...
//   switch (netutil::GetTavrelNetworkRegion(peer)) { ... }
//
// The region table compiled in here holds placeholder rows carved from the
// documentation address ranges (192.0.2.0/24, 198.51.100.0/24,
// 203.0.113.0/24 and 2001:db8::/32), besides the real loopback rows
// 127.0.0.0/8 and ::1/128: no real network is trusted by it.
//
// The tables are built once, on first use from any thread, and then only
// read; every function is thread-safe.
#ifndef NET_UTIL_TAVRELIP_H_
#define NET_UTIL_TAVRELIP_H_

#include <netinet/in.h>

#include "net/util/ipaddress.h"

namespace netutil {

// Values are fixed. Callers see 0 to 3; 4 and 5 mark table rows only.
enum NetworkRegion {
  kLocalhostRegion = 0,
  kProductionRegion = 1,
  kCorpRegion = 2,
  kExternalRegion = 3,  // also every address in no row
  // IPv6 prefixes whose addresses are external when the two top bits of
  // their seventh byte are set, corp otherwise.
  kCorpOrExternalRegion = 4,
  // Tavrel's own addresses that are reported as external.
  kChinaRegion = 5,
};

// One of kLocalhostRegion to kExternalRegion.
NetworkRegion GetTavrelNetworkRegion(const IPAddress& ip);
// Loopback, production, corp or China.
bool IsTavrelIp(const IPAddress& ip);
bool IsTavrelProductionIp(const IPAddress& ip);
bool IsTavrelCorpIp(const IPAddress& ip);
// An IPv4 address in network byte order.
bool IsTavrelCorpIp(in_addr ip);
bool IsChinaIp(const IPAddress& ip);
// Within 240.0.0.0/4.
bool IsBagOnTheSideIp(const IPAddress& ip);
// IPv4 127.0.0.0/8 or IPv6 ::1; any other family is fatal. Uses no table.
bool IsLoopbackIp(const IPAddress& ip);
// Whether the address is, or stands for, an IPv6 client: any IPv6 address,
// 127.6.6.6, and 224.0.0.0/3 but for 255.255.255.255.
bool IsIPv6Address(const IPAddress& ip);

// 0.1.2.3, the address of a client whose address was not determined.
IPAddress kUndeterminedIPAddress();
// 224.0.0.0/3, where IPv6 clients are coerced to IPv4.
IPRange kCoercedIPv4Range();
// 127.6.6.6, a debug address that also stands for an IPv6 client.
IPAddress kCoercedIPv4DebugAddress();

}  // namespace netutil

#endif  // NET_UTIL_TAVRELIP_H_

#include "net/util/tavrelip.h"

#include <utility>

#include "base/logging.h"
#include "base/once.h"
#include "net/util/ip_table.h"

namespace netutil {
namespace {

struct RangeAndRegion {
  const char* range;
  NetworkRegion region;
};

// Placeholders: apart from the loopback rows, every row is carved out of
// the documentation ranges 192.0.2.0/24, 198.51.100.0/24, 203.0.113.0/24
// and 2001:db8::/32, nested the way real rows nest (production inside corp,
// external carved out of production), so that no real network is trusted.
const RangeAndRegion kTavrelIPs[] = {
    {"127.0.0.0/8", kLocalhostRegion},
    {"::1/128", kLocalhostRegion},
    {"192.0.2.0/24", kCorpRegion},
    {"198.51.100.0/24", kCorpRegion},
    {"203.0.113.0/25", kCorpRegion},
    {"192.0.2.64/26", kProductionRegion},
    {"198.51.100.128/25", kProductionRegion},
    {"198.51.100.240/28", kExternalRegion},
    {"203.0.113.128/26", kChinaRegion},
    {"203.0.113.192/26", kChinaRegion},
    {"2001:db8:10::/48", kProductionRegion},
    {"2001:db8:11::/48", kProductionRegion},
    {"2001:db8:12::/48", kProductionRegion},
    {"2001:db8:13::/48", kProductionRegion},
    {"2001:db8:14::/48", kProductionRegion},
    {"2001:db8:15::/48", kProductionRegion},
    {"2001:db8:16::/48", kProductionRegion},
    {"2001:db8:17::/48", kProductionRegion},
    {"2001:db8:17:ff00::/56", kExternalRegion},
    {"2001:db8:8000::/33", kCorpRegion},
    {"2001:db8:20::/48", kCorpOrExternalRegion},
    {"2001:db8:21::/48", kCorpOrExternalRegion},
    {"2001:db8:22::/48", kCorpOrExternalRegion},
    {"2001:db8:23::/48", kCorpOrExternalRegion},
};

// The two kChinaRegion rows.
const char* const kChinaIPRanges[] = {"203.0.113.128/26", "203.0.113.192/26"};
const char* const kBagOnTheSideIPv4Ranges[] = {"240.0.0.0/4"};
const char kUndeterminedIPAddressString[] = "0.1.2.3";
const char kCoercedIPv4RangeString[] = "224.0.0.0/3";
const char kCoercedIPv4DebugAddressString[] = "127.6.6.6";

constexpr int kNumChinaIPRanges = sizeof kChinaIPRanges / sizeof kChinaIPRanges[0];
constexpr int kNumBagOnTheSideIPv4Ranges =
    sizeof kBagOnTheSideIPv4Ranges / sizeof kBagOnTheSideIPv4Ranges[0];

// Built once by TavrelIPInitializer under once, never freed, then only
// read.
TavrelOnceType once = TAVREL_ONCE_INIT;
IPAddress* undetermined_ipaddr;
IPRange* coercedv4_range;
IPAddress* coercedv4_debugip;
IPRange* china_ip_ranges;
IPRange* bag_on_the_side_ipv4_ranges;
IPTable<NetworkRegion>* tavrel_ips;

void TavrelIPInitializer() {
  undetermined_ipaddr = new IPAddress;
  CHECK(StringToIPAddress(kUndeterminedIPAddressString, undetermined_ipaddr))
      << "Invalid kUndeterminedIPAddressString";
  coercedv4_range = new IPRange;
  CHECK(StringToIPRange(kCoercedIPv4RangeString, coercedv4_range))
      << "Invalid kCoercedIPv4RangeString";
  coercedv4_debugip = new IPAddress;
  CHECK(StringToIPAddress(kCoercedIPv4DebugAddressString, coercedv4_debugip))
      << "Invalid kCoercedIPv4DebugAddressString";
  china_ip_ranges = new IPRange[kNumChinaIPRanges];
  for (int i = 0; i < kNumChinaIPRanges; ++i) {
    CHECK(StringToIPRange(kChinaIPRanges[i], &china_ip_ranges[i]))
        << "Unparseable IPRange: " << kChinaIPRanges[i];
  }
  bag_on_the_side_ipv4_ranges = new IPRange[kNumBagOnTheSideIPv4Ranges];
  for (int i = 0; i < kNumBagOnTheSideIPv4Ranges; ++i) {
    CHECK(StringToIPRange(kBagOnTheSideIPv4Ranges[i], &bag_on_the_side_ipv4_ranges[i]))
        << "Unparseable bag-on-the-side IPRange: " << kBagOnTheSideIPv4Ranges[i];
  }
  tavrel_ips = new IPTable<NetworkRegion>;
  for (const RangeAndRegion& rr : kTavrelIPs) {
    IPRange range;
    CHECK(StringToIPRange(rr.range, &range)) << "Unparseable IPRange: " << rr.range;
    CHECK(tavrel_ips->insert(std::make_pair(range, rr.region)).second)
        << "Duplicate IPRange: " << rr.range;
  }
}

void Init() { TavrelOnceInit(&once, &TavrelIPInitializer); }

NetworkRegion GetNetworkRegionInternal(const IPAddress& ip) {
  Init();
  const IPTable<NetworkRegion>::const_iterator it =
      static_cast<const IPTable<NetworkRegion>*>(tavrel_ips)->find_longest(ip);
  if (it == tavrel_ips->end()) return kExternalRegion;
  if (it->second == kCorpOrExternalRegion) {
    return ip.ipv6_address().s6_addr[6] >= 0xc0 ? kExternalRegion : kCorpRegion;
  }
  return it->second;
}

}  // namespace

NetworkRegion GetTavrelNetworkRegion(const IPAddress& ip) {
  const NetworkRegion region = GetNetworkRegionInternal(ip);
  return region == kChinaRegion ? kExternalRegion : region;
}

bool IsTavrelIp(const IPAddress& ip) {
  switch (GetNetworkRegionInternal(ip)) {
    case kLocalhostRegion:
    case kProductionRegion:
    case kCorpRegion:
    case kChinaRegion:
      return true;
    default:
      return false;
  }
}

bool IsTavrelProductionIp(const IPAddress& ip) {
  return GetTavrelNetworkRegion(ip) == kProductionRegion;
}

bool IsTavrelCorpIp(const IPAddress& ip) { return GetTavrelNetworkRegion(ip) == kCorpRegion; }

bool IsTavrelCorpIp(in_addr ip) { return IsTavrelCorpIp(IPAddress(ip)); }

bool IsChinaIp(const IPAddress& ip) {
  Init();
  for (int i = 0; i < kNumChinaIPRanges; ++i) {
    if (IsWithinSubnet(china_ip_ranges[i], ip)) return true;
  }
  return false;
}

bool IsBagOnTheSideIp(const IPAddress& ip) {
  Init();
  for (int i = 0; i < kNumBagOnTheSideIPv4Ranges; ++i) {
    if (IsWithinSubnet(bag_on_the_side_ipv4_ranges[i], ip)) return true;
  }
  return false;
}

bool IsLoopbackIp(const IPAddress& ip) {
  switch (ip.address_family()) {
    case AF_INET:
      return IPAddressToHostUInt32(ip) >> 24 == 127;
    case AF_INET6:
      return ip == IPAddress::Loopback6();
    default:
      LOG(FATAL) << "Unknown address family " << ip.address_family();
      return false;
  }
}

bool IsIPv6Address(const IPAddress& ip) {
  Init();
  switch (ip.address_family()) {
    case AF_INET6:
      return true;
    case AF_INET:
      if (ip == HostUInt32ToIPAddress(0xffffffffu)) return false;
      return ip == *coercedv4_debugip || IsWithinSubnet(*coercedv4_range, ip);
    default:
      return false;
  }
}

IPAddress kUndeterminedIPAddress() {
  Init();
  return *undetermined_ipaddr;
}

IPRange kCoercedIPv4Range() {
  Init();
  return *coercedv4_range;
}

IPAddress kCoercedIPv4DebugAddress() {
  Init();
  return *coercedv4_debugip;
}

}  // namespace netutil

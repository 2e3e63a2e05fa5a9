// SuffixAndPortMap<T>: the TLS layer's table of selection rules. It holds
// named prefix groups and rules (SuffixAndPortMapSpec), each entered as one
// port of protocol 0 in a VIP selector, and looks a value up for the local
// address and port of a connection with fixed fallbacks: the exact port,
// then port 0 (a rule without a port), then both again for the default
// address 0.0.0.0.
//
//   SuffixAndPortMap<const SSLDomain*> domains;
//   domains.AddPrefixGroupSpec(group);
//   domains.AddSuffixAndPortMapSpec(rule, &domain);
//   domains.AddDefault(&fallback_domain);
//   const SSLDomain* d;
//   if (domains.LookupByIPAndPort(local_ip, local_port, &d)) ...
//
// Values are held by value and never owned; T() (a null pointer) means
// none. No lock: lookups only read and may run in parallel once every
// registration has finished.
#ifndef NET_HTTPSCONNECTION_SUFFIX_AND_PORT_MAP_H_
#define NET_HTTPSCONNECTION_SUFFIX_AND_PORT_MAP_H_

#include <arpa/inet.h>

#include <string>

#include "base/integral_types.h"
#include "net/httpsconnection/prefix_group_spec.h"
#include "net/httpsconnection/suffix_and_port_map_spec.h"
#include "net/util/ipaddress.h"
#include "net/util/vip_selector/vip_selector.h"

template <typename T>
class SuffixAndPortMap {
 public:
  // Stands in for a rule without an address, and is the last fallback.
  static inline const IPAddress kDefaultIP = IPAddress::Any4();

  SuffixAndPortMap() = default;
  SuffixAndPortMap(const SuffixAndPortMap&) = delete;
  SuffixAndPortMap& operator=(const SuffixAndPortMap&) = delete;

  bool AddPrefixGroupSpec(const PrefixGroupSpec& group) {
    return selector_.AddPrefixGroup(group.name(), group.prefixes());
  }

  // Enters data under the rule's address (0.0.0.0 when none), its mask
  // (the address's full length when none), its group and its port (0,
  // any port, when none). False, logged by the selector, when refused.
  bool AddSuffixAndPortMapSpec(const SuffixAndPortMapSpec& spec, T data) {
    const IPAddress ip = spec.IsIPSpecified() ? spec.ip() : kDefaultIP;
    const int suffix_mask = spec.IsSuffixMaskSpecified() ? spec.suffix_mask() : IPAddressLength(ip);
    const uint16 port = spec.IsPortSpecified() ? static_cast<uint16>(spec.port()) : 0;
    return AddIPSuffixMaskAndPort(ip, suffix_mask, spec.prefix_group(), port, data);
  }

  // port in host byte order.
  bool AddIPSuffixMaskAndPort(IPAddress ip, int suffix_mask, const std::string& prefix_group,
                              uint16 port, T data) {
    return selector_.AddVIP(std::string(), 0, SocketAddress(ip, port), suffix_mask, prefix_group,
                            data);
  }

  // The value for 0.0.0.0 (all 32 bits), no group and port 0: the last
  // fallback of every lookup, unless a group holds 0.0.0.0.
  bool AddDefault(T data) {
    return AddIPSuffixMaskAndPort(kDefaultIP, IPAddressLength(kDefaultIP), std::string(), 0, data);
  }

  // Tries (ip, port), (ip, 0), (0.0.0.0, port) and (0.0.0.0, 0), port in
  // host byte order; stores the first value found, or T(), through out
  // when it is not null, and tells whether one was found.
  bool LookupByIPAndPort(IPAddress ip, uint16 port, T* out) const {
    const uint16 net_port = htons(port);
    T value = selector_.GetDataWithFallbackPort(ip, 0, net_port, 0);
    if (value == T()) value = selector_.GetDataWithFallbackPort(kDefaultIP, 0, net_port, 0);
    if (out != nullptr) *out = value;
    return value != T();
  }

 private:
  netutil_vipselector::VIPSelector<T> selector_;
};

#endif  // NET_HTTPSCONNECTION_SUFFIX_AND_PORT_MAP_H_

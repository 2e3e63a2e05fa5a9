// The identity of one DNS query in flight, under which identical concurrent
// requests share one query: the name, the address family (-1 for a search)
// and the search's prototype object (null for a resolve).
//
//   InflightDNSKeyEqual()(a, b)   // same name, family and prototype
//
// A plain value; no locking of its own.
#ifndef NET_BASE_INFLIGHT_DNS_KEY_H_
#define NET_BASE_INFLIGHT_DNS_KEY_H_

#include <string>

class DNSSearchCallback;

namespace net_base_internal {

struct InflightDNSKey {
  std::string name;
  int address_family;                     // -1 for a search
  DNSSearchCallback* callback_prototype;  // null for a resolve; not owned
};

// Equal names (byte for byte), families and prototype pointers.
struct InflightDNSKeyEqual {
  bool operator()(const InflightDNSKey& a, const InflightDNSKey& b) const {
    return a.name == b.name && a.address_family == b.address_family &&
           a.callback_prototype == b.callback_prototype;
  }
};

}  // namespace net_base_internal

#endif  // NET_BASE_INFLIGHT_DNS_KEY_H_

// Choosing among the addresses of a peer:
//   - SourceAddressFinder asks the kernel which local address it would use
//     towards a destination (connecting a datagram socket picks a route
//     and a source without sending anything), and so whether the
//     destination is reachable at all;
//   - MyNetworks records, for one probe destination per address class,
//     which classes this machine can reach, cached for a minute;
//   - SortDestinations orders destinations by a fixed policy table,
//     classes this machine cannot reach last.
//
//   int preferred;
//   std::vector<IPAddress> order = net_util_addrselect::SortDestinations(ips, &preferred);
//   Connect(order[rand() % preferred]);
//
// A SourceAddressFinder is used by one thread at a time. The networks cache
// is guarded by its own mutex: concurrent callers wait for one probe.
#ifndef NET_UTIL_ADDRESS_SELECTION_H_
#define NET_UTIL_ADDRESS_SELECTION_H_

#include <map>
#include <utility>
#include <vector>

#include "base/commandlineflags_declare.h"
#include "base/time/duration.h"
#include "base/time/time.h"
#include "net/util/ipaddress.h"
#include "util/task/status.h"

DECLARE_bool(simulate_no_ipv4);

namespace net_util_addrselect {

// The class of an address.
enum NetworkType {
  kIPv4Loopback = 1,       // 127.0.0.0/8
  kIPv6Loopback = 2,       // ::1
  kIPv4Global = 3,         // every other IPv4 address except 0.0.0.0
  kIPv6GlobalUnicast = 4,  // 2000::/3 except 2002::/16
  kProd6to4 = 5,           // 2002:a00::/24, the 6to4 image of 10.0.0.0/8
  kJunkHeap = 6,           // 0.0.0.0, the rest of 2002::/16, IPv6 outside 2000::/3
  kUninitialized = 7,      // an address of no family
};

NetworkType TypeOfIP(const IPAddress& ip);

// Added to the priority of a class this machine has no source address for.
inline constexpr int kUnreachablePenalty = 1000;

class SourceAddressFinder {
 public:
  // Asks the production kernel to let the query socket bypass Skarvel.
  enum BypassSkarvel { kBypassSkarvel = 1 };

  SourceAddressFinder() = default;
  explicit SourceAddressFinder(BypassSkarvel tag) : bypass_skarvel_(tag != 0) {}
  SourceAddressFinder(const SourceAddressFinder&) = delete;
  SourceAddressFinder& operator=(const SourceAddressFinder&) = delete;
  ~SourceAddressFinder();

  // The local address towards destination, stored in *source when it is
  // not null: invalid argument for an uninitialized destination, internal
  // when no query socket can be made, not found when there is no route.
  util::Status For(const IPAddress& destination, IPAddress* source);

  // For towards some global destination of the family.
  bool ForGlobalIPv4(IPAddress* source);
  bool ForGlobalIPv6(IPAddress* source);

  // (source, destination) for each destination, in order, that has one.
  std::vector<std::pair<IPAddress, IPAddress>> GetReachableSrcDestPairs(
      const std::vector<IPAddress>& destinations);
  // The destinations of those pairs, in order.
  std::vector<IPAddress> PruneUnreachableDestinations(const std::vector<IPAddress>& destinations);

 private:
  bool Initialize();
  bool ClearExistingBinding();

  bool bypass_skarvel_ = false;
  int fd_ = -1;  // the query socket, made on first use
};

// A source address of each class this machine can reach, probed again
// when the cache is older than its timeout (one minute).
std::map<NetworkType, IPAddress> MyNetworks();

// Sets the cache's timeout and empties it, so the next MyNetworks probes.
void SetMyNetworksCacheTimeout(base::Duration timeout);

struct MyNetworksCache;

// While it lives, MyNetworks answers networks without probing.
class ScopedMockMyNetworks {
 public:
  explicit ScopedMockMyNetworks(const std::map<NetworkType, IPAddress>& networks);
  ScopedMockMyNetworks(const ScopedMockMyNetworks&) = delete;
  ScopedMockMyNetworks& operator=(const ScopedMockMyNetworks&) = delete;
  ~ScopedMockMyNetworks();

 private:
  MyNetworksCache* saved_;  // the cache detached while the mock is installed
};

// The addresses (or their indices) in preference order, stable within a
// priority class; *num_preferred, when not null, receives the size of the
// first class.
std::vector<IPAddress> SortDestinations(const std::vector<IPAddress>& ips, int* num_preferred);
std::vector<int> IndexedSortDestinations(const std::vector<IPAddress>& ips, int* num_preferred);

// Test seam: the clock that ages the networks cache (null restores the
// real one).
void SetMyNetworksClockForTesting(base::Time (*now)());

}  // namespace net_util_addrselect

#endif  // NET_UTIL_ADDRESS_SELECTION_H_

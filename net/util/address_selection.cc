#include "net/util/address_selection.h"

#include <errno.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <unordered_map>

#include "base/commandlineflags.h"
#include "base/commandlineflags_env.h"
#include "base/integral_types.h"
#include "base/logging.h"
#include "base/mutex.h"
#include "base/rate_limited_logging.h"
#include "net/ipv6/flags/flags.h"
#include "net/util/ip_table.h"
#include "net/util/socket_calls.h"
#include "net/util/socketinfo.h"
#include "util/task/canonical_errors.h"

DEFINE_bool(simulate_no_ipv4, BoolFromEnv("SIMULATE_NO_IPV4", false),
            "Pretend that this machine has no IPv4 connectivity, for address selection "
            "purposes.  This hides IPv4 addresses from MyNetworks(), causing "
            "SortDestinations() to prefer IPv6.  Readers of this flag MUST only trigger "
            "behavior that would happen automatically on a machine without IPv4.");

namespace net_util_addrselect {

struct MyNetworksCache {
  base::Duration timeout = base::Minutes(1);
  base::Time last_update = base::InfinitePast();
  std::map<NetworkType, IPAddress> networks;
};

namespace {

constexpr char kNoSocketMessage[] =
    "Unable to create dualstack socket; source address lookups not supported.";
// The production kernel's SOL_SOCKET option that lets a datagram socket
// bypass Skarvel; other kernels refuse it, which is harmless.
constexpr int kSoBypassSkarvel = 0x1600BD79;
// The RFC 5014 source preference (IPV6_ADDR_PREFERENCES and
// IPV6_PREFER_SRC_PUBLIC of <linux/in6.h>, which clashes with <netinet/in.h>).
constexpr int kIPv6AddrPreferences = 72;
constexpr int kIPv6PreferSrcPublic = 2;
// A port for the route queries; nothing is ever sent to it.
constexpr uint16 kDiscardPort = 9;

IPAddress ParseOrDie(const char* text) {
  IPAddress ip;
  CHECK(StringToIPAddress(text, &ip)) << "Failed to parse string address";
  return ip;
}

const IPTable<NetworkType>& TypeTable() {
  static const IPTable<NetworkType>* const table = [] {
    static const struct {
      const char* range;
      NetworkType type;
    } kRows[] = {
        {"0.0.0.0/0", kIPv4Global},      {"0.0.0.0/32", kJunkHeap},
        {"127.0.0.0/8", kIPv4Loopback},  {"::/0", kJunkHeap},
        {"2000::/3", kIPv6GlobalUnicast}, {"2002::/16", kJunkHeap},
        {"2002:a00::/24", kProd6to4},    {"::1/128", kIPv6Loopback},
    };
    auto* t = new IPTable<NetworkType>;
    for (const auto& row : kRows) t->insert(std::make_pair(StringToIPRangeOrDie(row.range), row.type));
    return t;
  }();
  return *table;
}

bool ProbablyUnableToCreateSockets(int error) { return error == ENFILE || error == ENOMEM; }

int ConnectRetryingInterrupts(int fd, const sockaddr_storage& address) {
  int result;
  do {
    result = netutil::GetSocketCalls().connect(fd, reinterpret_cast<const sockaddr*>(&address),
                                               sizeof(address));
  } while (result != 0 && errno == EINTR);
  return result;
}

Mutex cache_mu;
MyNetworksCache* cache = nullptr;  // guarded by cache_mu; never freed

base::Time (*clock_now)() = &base::Now;  // guarded by cache_mu; replaced only by tests

std::map<NetworkType, IPAddress> MyNetworksNoCache() {
  static const char* const kProbes[] = {"127.0.0.1", "::1", "192.0.2.1", "2001:db8::1",
                                        "2002:a00::"};
  std::vector<IPAddress> probes;
  for (const char* probe : kProbes) probes.push_back(ParseOrDie(probe));
  SourceAddressFinder finder(SourceAddressFinder::kBypassSkarvel);
  std::map<NetworkType, IPAddress> networks;
  for (const auto& [source, destination] : finder.GetReachableSrcDestPairs(probes)) {
    if (destination.address_family() == AF_INET && FLAGS_simulate_no_ipv4) continue;
    const NetworkType dest_type = TypeOfIP(destination);
    CHECK(dest_type != kJunkHeap);
    if (TypeOfIP(source) == dest_type) {
      CHECK(networks.emplace(dest_type, source).second) << "type recorded twice: " << dest_type;
    }
  }
  return networks;
}

struct PolicyRow {
  NetworkType type;
  int priority;
};

constexpr PolicyRow kDefaultPolicy[] = {
    {kIPv4Loopback, 0},       {kIPv4Global, 0},  {kIPv6Loopback, 10},  {kIPv6GlobalUnicast, 10},
    {kProd6to4, 20},          {kJunkHeap, 30},   {kUninitialized, 40},
};
constexpr PolicyRow kPreferIPv6Policy[] = {
    {kIPv6Loopback, 0},  {kIPv6GlobalUnicast, 0}, {kProd6to4, 10},      {kIPv4Loopback, 20},
    {kIPv4Global, 20},   {kJunkHeap, 30},         {kUninitialized, 40},
};
constexpr int kPolicyRows = 7;

void CheckPolicyTable(const PolicyRow (&rows)[kPolicyRows]) {
  std::map<int, int> occurrences;
  for (int type = 1; type <= 7; ++type) occurrences[type] = 0;
  int prev_priority = 0;
  for (const PolicyRow& row : rows) {
    CHECK(row.priority >= prev_priority);
    CHECK(row.priority < kUnreachablePenalty);
    CHECK(0 == row.priority % 10);
    prev_priority = row.priority;
    auto it = occurrences.find(row.type);
    CHECK(it != occurrences.end()) << "type outside 1 to 7: " << row.type;
    ++it->second;
  }
  for (const auto& it : occurrences) CHECK(1 == it.second);
}

std::unordered_map<int, int> BuildPolicyMap() {
  CheckPolicyTable(kDefaultPolicy);
  CheckPolicyTable(kPreferIPv6Policy);
  const PolicyRow(&rows)[kPolicyRows] =
      FLAGS_experimental_prefer_ipv6 ? kPreferIPv6Policy : kDefaultPolicy;
  CheckPolicyTable(rows);
  const std::map<NetworkType, IPAddress> networks = MyNetworks();
  std::unordered_map<int, int> policy;
  for (const PolicyRow& row : rows) {
    policy[row.type] = row.priority + (networks.count(row.type) ? 0 : kUnreachablePenalty);
  }
  // On an IPv6-only machine with one of the two IPv6 kinds, the other kind
  // ranks just behind it rather than among the unreachable.
  if (!networks.count(kIPv4Global)) {
    const bool prod6to4 = networks.count(kProd6to4) != 0;
    const bool global6 = networks.count(kIPv6GlobalUnicast) != 0;
    if (prod6to4 && !global6) policy[kIPv6GlobalUnicast] = policy[kProd6to4] + 1;
    if (global6 && !prod6to4) policy[kProd6to4] = policy[kIPv6GlobalUnicast] + 1;
  }
  return policy;
}

}  // namespace

NetworkType TypeOfIP(const IPAddress& ip) {
  if (!IsInitializedAddress(ip)) return kUninitialized;
  const IPTable<NetworkType>& table = TypeTable();
  const auto it = table.find_longest(ip);
  return it == table.end() ? kJunkHeap : it->second;
}

SourceAddressFinder::~SourceAddressFinder() {
  if (fd_ >= 0) close(fd_);
}

bool SourceAddressFinder::Initialize() {
  const netutil::SocketCalls& calls = netutil::GetSocketCalls();
  fd_ = calls.socket(AF_INET6, SOCK_DGRAM, 0);
  if (fd_ < 0) {
    if (!ProbablyUnableToCreateSockets(errno)) {
      PLOG(WARNING) << kNoSocketMessage;
    } else {
      static base::internal::LogEveryNSecState every_10_seconds;
      if (every_10_seconds.ShouldLog(10)) PLOG(WARNING) << kNoSocketMessage;
    }
    return false;
  }
  const int one = 1;
  if (bypass_skarvel_) calls.setsockopt(fd_, SOL_SOCKET, kSoBypassSkarvel, &one, sizeof(one));
  const int prefer_public = kIPv6PreferSrcPublic;
  calls.setsockopt(fd_, IPPROTO_IPV6, kIPv6AddrPreferences, &prefer_public,
                   sizeof(prefer_public));
  return true;
}

bool SourceAddressFinder::ClearExistingBinding() {
  sockaddr_storage unspecified;
  memset(&unspecified, 0, sizeof(unspecified));
  unspecified.ss_family = AF_UNSPEC;
  return ConnectRetryingInterrupts(fd_, unspecified) == 0;
}

util::Status SourceAddressFinder::For(const IPAddress& destination, IPAddress* source) {
  if (!IsInitializedAddress(destination)) {
    return util::InvalidArgumentError("uninitialized IP address argument");
  }
  const bool ready = fd_ < 0 ? Initialize() : ClearExistingBinding();
  if (!ready) return util::InternalError(kNoSocketMessage);
  sockaddr_storage target;
  CHECK(SocketAddressToFamily(AF_UNSPEC, SocketAddress(destination, kDiscardPort), &target,
                              nullptr));
  SocketAddress self;
  if (ConnectRetryingInterrupts(fd_, target) != 0 || GetSocketSelf(fd_, &self) != 0 ||
      !IsInitializedAddress(self.host()) || IsAnyIPAddress(self.host())) {
    return util::NotFoundError("No suitable source address found.");
  }
  if (source != nullptr) *source = self.host();
  return util::Status();
}

bool SourceAddressFinder::ForGlobalIPv4(IPAddress* source) {
  return For(ParseOrDie("192.0.2.1"), source).ok();
}

bool SourceAddressFinder::ForGlobalIPv6(IPAddress* source) {
  return For(ParseOrDie("2001:db8::1"), source).ok();
}

std::vector<std::pair<IPAddress, IPAddress>> SourceAddressFinder::GetReachableSrcDestPairs(
    const std::vector<IPAddress>& destinations) {
  std::vector<std::pair<IPAddress, IPAddress>> pairs;
  for (const IPAddress& destination : destinations) {
    IPAddress source;
    if (IsInitializedAddress(destination) && For(destination, &source).ok()) {
      pairs.emplace_back(source, destination);
    }
  }
  return pairs;
}

std::vector<IPAddress> SourceAddressFinder::PruneUnreachableDestinations(
    const std::vector<IPAddress>& destinations) {
  std::vector<IPAddress> reachable;
  for (const auto& pair : GetReachableSrcDestPairs(destinations)) reachable.push_back(pair.second);
  return reachable;
}

std::map<NetworkType, IPAddress> MyNetworks() {
  MutexLock lock(&cache_mu);
  const base::Time now = clock_now();
  if (cache == nullptr || !(now < cache->last_update + cache->timeout)) {
    std::map<NetworkType, IPAddress> networks = MyNetworksNoCache();
    if (cache == nullptr) cache = new MyNetworksCache;
    cache->networks = std::move(networks);
    cache->last_update = now;
  }
  return cache->networks;
}

void SetMyNetworksCacheTimeout(base::Duration timeout) {
  MutexLock lock(&cache_mu);
  if (cache == nullptr) cache = new MyNetworksCache;
  cache->timeout = timeout;
  cache->networks.clear();
  cache->last_update = base::InfinitePast();
}

ScopedMockMyNetworks::ScopedMockMyNetworks(const std::map<NetworkType, IPAddress>& networks) {
  MutexLock lock(&cache_mu);
  saved_ = cache;
  cache = new MyNetworksCache;
  cache->networks = networks;
  cache->last_update = base::InfiniteFuture();
}

ScopedMockMyNetworks::~ScopedMockMyNetworks() {
  MutexLock lock(&cache_mu);
  delete cache;
  cache = saved_;
}

std::vector<int> IndexedSortDestinations(const std::vector<IPAddress>& ips, int* num_preferred) {
  CHECK(ips.size() <= static_cast<size_t>(kint32max));
  const int ips_size = static_cast<int>(ips.size());
  std::map<int, std::vector<int>> partitions;
  if (ips_size > 1) {
    const std::unordered_map<int, int> policy = BuildPolicyMap();
    for (int i = 0; i < ips_size; ++i) partitions[policy.at(TypeOfIP(ips[i]))].push_back(i);
  } else {
    partitions[0].assign(ips_size, 0);
  }
  std::vector<int> out;
  out.reserve(ips_size);
  for (const auto& partition : partitions) {
    out.insert(out.end(), partition.second.begin(), partition.second.end());
  }
  CHECK(out.size() == static_cast<size_t>(ips_size));
  CHECK(!partitions.empty());
  if (num_preferred != nullptr) *num_preferred = static_cast<int>(partitions.begin()->second.size());
  return out;
}

std::vector<IPAddress> SortDestinations(const std::vector<IPAddress>& ips, int* num_preferred) {
  std::vector<IPAddress> sorted;
  sorted.reserve(ips.size());
  for (int i : IndexedSortDestinations(ips, num_preferred)) sorted.push_back(ips[i]);
  return sorted;
}

void SetMyNetworksClockForTesting(base::Time (*now)()) {
  MutexLock lock(&cache_mu);
  clock_now = now != nullptr ? now : &base::Now;
}

}  // namespace net_util_addrselect

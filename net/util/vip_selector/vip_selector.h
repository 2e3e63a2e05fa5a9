// netutil_vipselector::VIPSelector<T>: selects a value by the destination
// of a connection (a virtual IP address, an IP protocol and a port).
//
// An address is matched in two stages. Its leading bits are matched
// against the prefixes of named prefix groups (the longest prefix wins);
// the group found supplies a trie of suffixes, and the address's trailing
// bits are matched against it (the longest suffix wins). The suffix found
// holds the port ranges of each protocol, in which the protocol and port
// select the value. Addresses in no group use the default suffix trie,
// which holds the VIPs registered without a group. So a VIP is registered
// once per group by its host part and matches under every prefix of it:
//
//   VIPSelector<const Domain*> selector;
//   selector.AddPrefixGroup("east", {StringToIPRangeOrDie("10.1.0.0/16"),
//                                    StringToIPRangeOrDie("10.2.0.0/16")});
//   selector.AddVIPPortRange("www", IPPROTO_TCP, StringToIPAddressOrDie("0.0.1.5"),
//                            16, 443, 443, "east", &domain);
//   selector.GetData(StringToIPAddressOrDie("10.2.1.5"), IPPROTO_TCP, htons(443));
//
// T is copied by value and never owned or dereferenced; T() (a null
// pointer) means nothing was found. Registration refuses every conflict
// with an ERROR line and false, and nothing is ever removed.
//
// No lock: GetData only reads, so lookups may run in parallel once every
// registration has finished; registrations must not overlap anything else.
#ifndef NET_UTIL_VIP_SELECTOR_VIP_SELECTOR_H_
#define NET_UTIL_VIP_SELECTOR_VIP_SELECTOR_H_

#include <arpa/inet.h>
#include <sys/socket.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/int128.h"
#include "base/integral_types.h"
#include "base/logging.h"
#include "base/stringprintf.h"
#include "base/vlog_is_on.h"
#include "net/util/ipaddress.h"
#include "net/util/vip_selector/vip_keys.h"
#include "util/vorl/binary_trie.h"
#include "util/vorl/intervalmap.h"

namespace netutil_vipselector {

// "vip (name: www, ip: 0.0.1.5, prefix: east)": the description that ends
// every registration error.
std::string VIPDescription(const std::string& vip_name, const IPAddress& address,
                           const std::string& prefix_group);

// The reason a suffix cannot be registered ("Invalid IP suffix length: ",
// "Suffix has unused bits: " or "Unknown address family: ", each followed
// by its detail and ", "), or the empty string when it can.
std::string CheckVIPSuffix(const IPAddress& address, int suffix_length, const VIPSuffix& key);

template <typename T>
class VIPSelector {
 public:
  VIPSelector() = default;
  VIPSelector(const VIPSelector&) = delete;
  VIPSelector& operator=(const VIPSelector&) = delete;

  // Registers a named group with its prefixes. False (with an ERROR line)
  // for an empty name or list, a name already used, or a prefix that some
  // group already holds; in the last case the group stays registered with
  // the prefixes before the duplicate.
  bool AddPrefixGroup(const std::string& name, const std::vector<IPRange>& prefixes);

  // AddVIPPortRange for the address's host and its one port.
  bool AddVIP(const std::string& vip_name, uint8 protocol, const SocketAddress& address,
              int suffix_length, const std::string& prefix_group, T data) {
    return AddVIPPortRange(vip_name, protocol, address.host(), suffix_length, address.port(),
                           address.port(), prefix_group, data);
  }

  // Registers data for the suffix of suffix_length bits at address (no bit
  // above them may be set), the protocol and the ports low to high (host
  // order, inclusive), in the named group or, for an empty name, in the
  // default suffix trie. False (with an ERROR line) for a bad range,
  // suffix or group, or ports of this protocol already taken under the
  // suffix; an empty port table made for a refused range stays.
  bool AddVIPPortRange(const std::string& vip_name, uint8 protocol, const IPAddress& address,
                       int suffix_length, int low_port, int high_port,
                       const std::string& prefix_group, T data);

  // The value of the destination, port in network byte order, or T(). Only
  // the longest prefix and the longest suffix are consulted: there is no
  // fallback to shorter ones.
  T GetData(const IPAddress& address, uint8 protocol, uint16 port) const {
    return GetDataWithFallbackPort(address, protocol, port, port);
  }

  // GetData for port, or when that is T(), for fallback_port in the same
  // port table (both in network byte order), with one descent of the
  // tries.
  T GetDataWithFallbackPort(const IPAddress& address, uint8 protocol, uint16 port,
                            uint16 fallback_port) const;

  static std::string VIPToString(const std::string& vip_name, const IPAddress& address,
                                 const std::string& prefix_group) {
    return VIPDescription(vip_name, address, prefix_group);
  }

 private:
  // Keyed by (protocol << 16) | port.
  using PortMap = vorl::IntervalMap<unsigned int, T>;
  using SuffixTrie = BinaryTrie<VIPSuffix, PortMap*>;
  using PrefixTrie = BinaryTrie<VIPPrefix, SuffixTrie*>;

  static unsigned int PortKey(uint8 protocol, int port) {
    return (static_cast<unsigned int>(protocol) << 16) | static_cast<unsigned int>(port);
  }

  // Owns the suffix trie of every group.
  std::unordered_map<std::string, std::unique_ptr<SuffixTrie>> groups_;
  // Owns every port table; the suffix tries point into it.
  std::vector<std::unique_ptr<PortMap>> maps_;
  SuffixTrie default_suffixes_;
  // Every prefix of every group, pointing at the group's suffix trie.
  PrefixTrie prefixes_;
};

template <typename T>
bool VIPSelector<T>::AddPrefixGroup(const std::string& name,
                                    const std::vector<IPRange>& prefixes) {
  if (name.empty()) {
    LOG(ERROR) << "Cannot add prefix group with empty name.";
    return false;
  }
  if (prefixes.empty()) {
    LOG(ERROR) << "Cannot add prefix group (" << name << ") with no prefixes.";
    return false;
  }
  auto inserted = groups_.emplace(name, nullptr);
  if (!inserted.second) {
    LOG(ERROR) << "Duplicate prefix group name: " << name;
    return false;
  }
  inserted.first->second = std::make_unique<SuffixTrie>();
  SuffixTrie* suffixes = inserted.first->second.get();
  for (const IPRange& range : prefixes) {
    const VIPPrefix key(range.host(), range.length());
    bool added;
    prefixes_.Add(key, suffixes, &added);
    if (!added) {
      LOG(ERROR) << "Duplicate IP prefix: " << key.ToString() << ", in group " << name;
      return false;
    }
  }
  return true;
}

template <typename T>
bool VIPSelector<T>::AddVIPPortRange(const std::string& vip_name, uint8 protocol,
                                     const IPAddress& address, int suffix_length,
                                     int low_port, int high_port,
                                     const std::string& prefix_group, T data) {
  if (low_port > high_port) {
    LOG(ERROR) << "Low port must be <= high port: "
               << VIPToString(vip_name, address, prefix_group);
    return false;
  }
  if (low_port < 0 || high_port > 65535) {
    LOG(ERROR) << "Ports out of range [0, 65535]: "
               << VIPToString(vip_name, address, prefix_group);
    return false;
  }
  const VIPSuffix key(address, suffix_length);
  const std::string refusal = CheckVIPSuffix(address, suffix_length, key);
  if (!refusal.empty()) {
    LOG(ERROR) << refusal << VIPToString(vip_name, address, prefix_group);
    return false;
  }
  SuffixTrie* suffixes = &default_suffixes_;
  if (!prefix_group.empty()) {
    auto it = groups_.find(prefix_group);
    if (it == groups_.end()) {
      LOG(ERROR) << "Unknown prefix group: " << prefix_group << ", "
                 << VIPToString(vip_name, address, prefix_group);
      return false;
    }
    suffixes = it->second.get();
  }
  PortMap* ports;
  if (const SuffixTrie* node = suffixes->Find(key)) {
    ports = node->data();
  } else {
    maps_.push_back(std::make_unique<PortMap>());
    ports = maps_.back().get();
    bool added;
    suffixes->Add(key, ports, &added);
    if (!added) {
      LOG(ERROR) << "Unexpected trie failure: " << key.ToString() << ", "
                 << VIPToString(vip_name, address, prefix_group);
      return false;
    }
  }
  const unsigned int low_key = PortKey(protocol, low_port);
  const unsigned int end_key = PortKey(protocol, high_port) + 1;
  if (!ports->IsEmptyInterval(low_key, end_key)) {
    LOG(ERROR) << StringPrintf("Port range [%d,%d] in protocol %d is already in use, ",
                               low_port, high_port, protocol)
               << VIPToString(vip_name, address, prefix_group);
    return false;
  }
  ports->Set(low_key, end_key, data);
  return true;
}

template <typename T>
T VIPSelector<T>::GetDataWithFallbackPort(const IPAddress& address, uint8 protocol, uint16 port,
                                          uint16 fallback_port) const {
  const int length = address.address_family() == AF_INET6 ? 128 : 32;
  const SuffixTrie* suffixes = &default_suffixes_;
  const PrefixTrie* group = prefixes_.FindLongest(VIPPrefix(address, length));
  if (group != nullptr && group->data() != nullptr) {
    VLOG(7) << "Found prefix " << group->prefix().ToString();
    suffixes = group->data();
  }
  const SuffixTrie* suffix = suffixes->FindLongest(VIPSuffix(address, length));
  if (suffix == nullptr) return T();
  VLOG(7) << "Found suffix " << suffix->prefix().ToString();
  T value = T();
  if (!suffix->data()->Lookup(PortKey(protocol, ntohs(port)), &value) && fallback_port != port) {
    suffix->data()->Lookup(PortKey(protocol, ntohs(fallback_port)), &value);
  }
  return value;
}

}  // namespace netutil_vipselector

#endif  // NET_UTIL_VIP_SELECTOR_VIP_SELECTOR_H_

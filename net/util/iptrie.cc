#include "net/util/iptrie.h"

IPTriePrefix::IPTriePrefix(const IPRange& range)
    : prefix_(IPAddressToHostUInt32(range.network_address())),
      length_(static_cast<uint8>(range.length())) {}

IPRange IPTriePrefix::ToIPRange() const {
  return IPRange::UnsafeConstruct(HostUInt32ToIPAddress(prefix_), length_);
}

std::string IPTriePrefix::ToString() const { return ToIPRange().ToString(); }

IP6TriePrefix::IP6TriePrefix(const IPRange& range)
    : prefix_(IPAddressToUInt128(range.network_address())),
      length_(static_cast<uint8>(range.length())) {}

IPRange IP6TriePrefix::ToIPRange() const {
  return IPRange::UnsafeConstruct(UInt128ToIPAddress(prefix_), length_);
}

std::string IP6TriePrefix::ToString() const { return ToIPRange().ToString(); }

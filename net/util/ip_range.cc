// IPRange and the subnet arithmetic of net/util/ipaddress.h.
#include <string.h>

#include <ostream>

#include "base/logging.h"
#include "net/util/ipaddress.h"
#include "net/util/ipaddress_internal.h"
#include "strings/ascii_ctype.h"
#include "strings/numbers.h"
#include "strings/strcat.h"
#include "util/coding/bits.h"
#include "util/hash/hash32_num.h"

namespace {

// All ones in the first length bits; callers keep 0 <= length <= 32 and
// 0 <= length <= 128, and neither shift below reaches the full width.
uint32 Mask32(int length) { return length == 0 ? 0 : ~uint32{0} << (32 - length); }
uint128 Mask128(int length) { return length == 0 ? uint128(0) : ~uint128(0) << (128 - length); }

// The length of a contiguous mask (ones, then zeros); false otherwise.
bool ContiguousMaskLength32(uint32 m, int* length) {
  if (m == 0) {
    *length = 0;
    return true;
  }
  const uint32 inverse = ~m;
  if ((inverse & (inverse + 1)) != 0) return false;
  *length = 32 - Bits::FindLSBSetNonZero(m);
  return true;
}

bool ContiguousMaskLength128(uint128 m, int* length) {
  if (m == 0) {
    *length = 0;
    return true;
  }
  const uint128 inverse = ~m;
  if ((inverse & (inverse + 1)) != 0) return false;
  *length = 128 - Bits::FindLSBSetNonZero128(m);
  return true;
}

bool ParseRange(StringPiece text, bool truncate, IPRange* out) {
  const StringPiece::size_type slash = text.find('/');
  IPAddress host;
  if (!StringToIPAddress(slash == StringPiece::npos ? text : text.substr(0, slash), &host)) {
    return false;
  }
  int length = IPAddressLength(host);
  if (slash != StringPiece::npos) {
    const StringPiece length_text = text.substr(slash + 1);
    // No sign, no white space.
    if (length_text.empty() || !ascii_isdigit(length_text[0]) ||
        !ascii_isdigit(length_text[length_text.size() - 1])) {
      return false;
    }
    int32 value;
    IPAddress mask;
    if (safe_strto32(length_text, &value)) {
      if (value > length) return false;
      length = value;
    } else if (host.address_family() == AF_INET && StringToIPAddress(length_text, &mask) &&
               mask.address_family() == AF_INET) {
      if (!ContiguousMaskLength32(IPAddressToHostUInt32(mask), &length)) return false;
    } else {
      return false;
    }
  }
  const IPRange range(host, length);
  if (!truncate && range.host() != host) return false;
  if (out != nullptr) *out = range;
  return true;
}

}  // namespace

namespace net_util_internal {

IPAddress TruncateIPAndLength(const IPAddress& address, int* length_io) {
  const int length = *length_io;
  switch (address.address_family()) {
    case AF_UNSPEC:
      *length_io = -1;
      return IPAddress();
    case AF_INET:
      if (length >= 32) {
        *length_io = 32;
        return address;
      }
      CHECK_GE(length, 0);
      return HostUInt32ToIPAddress(IPAddressToHostUInt32(address) & Mask32(length));
    case AF_INET6:
      if (length >= 128) {
        *length_io = 128;
        return address;
      }
      CHECK_GE(length, 0);
      return UInt128ToIPAddress(IPAddressToUInt128(address) & Mask128(length));
    default:
      LOG(FATAL) << "Unknown address family " << address.address_family();
      return IPAddress();
  }
}

}  // namespace net_util_internal

IPAddress TruncateIPAddress(const IPAddress& addr, int length) {
  CHECK(IsInitializedAddress(addr));
  return net_util_internal::TruncateIPAndLength(addr, &length);
}

// ---- Construction and access.

IPRange::IPRange(const IPAddress& host) : length_(-1) {
  switch (host.address_family()) {
    case AF_INET:
      host_ = host;
      length_ = 32;
      break;
    case AF_INET6:
      host_ = host;
      length_ = 128;
      break;
    default:
      IPADDRESS_DFATAL << "unknown address family: " << host.address_family();
  }
}

IPRange::IPRange(const IPAddress& host, int length)
    : host_(net_util_internal::TruncateIPAndLength(host, &length)), length_(length) {}

IPRange::IPRange(const IPAddress& host, int length, Unchecked) : host_(host), length_(length) {
  CHECK_EQ(host_, net_util_internal::TruncateIPAndLength(host, &length))
      << "Host has bits set beyond the prefix length.";
  CHECK_EQ(length_, length) << "Length is inconsistent with address family.";
}

IPRange IPRange::UnsafeConstruct(const IPAddress& host, int length) {
  return IPRange(host, length, Unchecked());
}

IPAddress IPRange::network_address() const {
  const int family = host_.address_family();
  if (family != AF_INET && family != AF_INET6) {
    LOG(FATAL) << "Unknown address family " << family;
  }
  CHECK_EQ(host_, TruncateIPAddress(host_, length_));
  return host_;
}

IPAddress IPRange::broadcast_address() const {
  switch (host_.address_family()) {
    case AF_INET:
      return HostUInt32ToIPAddress(IPAddressToHostUInt32(host_) | ~Mask32(length_));
    case AF_INET6:
      return UInt128ToIPAddress(IPAddressToUInt128(host_) | ~Mask128(length_));
    default:
      LOG(FATAL) << "Unknown address family " << host_.address_family();
      return IPAddress();
  }
}

// ---- Comparison, hashing and text.

bool IPRangeOrdering::operator()(const IPRange& a, const IPRange& b) const {
  if (!IsInitializedRange(b)) return false;
  if (!IsInitializedRange(a)) return true;
  const IPAddress na = a.network_address();
  const IPAddress nb = b.network_address();
  if (na != nb) return IPAddressOrdering()(na, nb);
  return a.length() < b.length();
}

size_t __gnu_cxx::hash<IPRange>::operator()(const IPRange& range) const {
  if (!IsInitializedRange(range)) return hash<IPAddress>()(range.host());
  const size_t h = hash<IPAddress>()(range.network_address());
  return Hash32NumWithSeed(static_cast<uint32>(h), static_cast<uint32>(range.length()));
}

std::string IPRange::ToString() const { return StrCat(host_.ToString(), "/", length_); }

std::ostream& operator<<(std::ostream& stream, const IPRange& range) {
  if (!IsInitializedRange(range)) return stream << "<uninitialized IPRange>";
  return stream << range.ToString();
}

bool StringToIPRange(StringPiece text, IPRange* out) { return ParseRange(text, false, out); }

bool StringToIPRangeAndTruncate(StringPiece text, IPRange* out) {
  return ParseRange(text, true, out);
}

IPRange StringToIPRangeOrDie(StringPiece text) {
  IPRange ipr;
  const StringPiece str = text;
  CHECK(StringToIPRange(str, &ipr)) << "Invalid IP range " << text;
  return ipr;
}

// ---- Packed form.

namespace {
constexpr int kMaxIPv6Code = 128;
constexpr int kMinIPv4Code = 200;
constexpr int kMaxIPv4Code = 232;
}  // namespace

std::string IPRange::ToPackedString() const {
  CHECK(host_.address_family() == AF_INET || host_.address_family() == AF_INET6)
      << "Uninitialized address in IPRange.";
  const bool v4 = host_.address_family() == AF_INET;
  const std::string address = host_.ToPackedString();
  size_t n = static_cast<size_t>(length_ + 7) / 8;
  while (n > 0 && address[n - 1] == '\0') --n;
  std::string packed(1, static_cast<char>(v4 ? kMinIPv4Code + length_ : length_));
  packed.append(address, 0, n);
  return packed;
}

bool PackedStringToIPRange(StringPiece packed, IPRange* out) {
  if (packed.empty()) return false;
  const int code = static_cast<uint8>(packed[0]);
  int length;
  size_t max_bytes;
  if (code <= kMaxIPv6Code) {
    length = code;
    max_bytes = 16;
  } else if (code >= kMinIPv4Code && code <= kMaxIPv4Code) {
    length = code - kMinIPv4Code;
    max_bytes = 4;
  } else {
    LOG(ERROR) << "Invalid netmask " << code
               << " passed to PackedStringToIPRange. Valid ranges are: 0-" << kMaxIPv6Code
               << " and " << kMinIPv4Code << "-" << kMaxIPv4Code << ".";
    return false;
  }
  const size_t n = static_cast<size_t>(packed.size() - 1);
  if (n > max_bytes) return false;
  char bytes[16] = {};
  memcpy(bytes, packed.data() + 1, n);
  const IPAddress host = PackedStringToIPAddressOrDie(StringPiece(bytes, static_cast<int64>(max_bytes)));
  const IPRange range(host, length);
  if (range.host() != host) return false;
  if (out != nullptr) *out = range;
  return true;
}

// ---- Membership and sub-ranges.

bool IsWithinSubnet(const IPRange& range, const IPAddress& address) {
  return range == IPRange(address, range.length());
}

bool IsProperSubRange(const IPRange& range, const IPRange& sub_range) {
  return range.length() < sub_range.length() && IsWithinSubnet(range, sub_range.host());
}

bool SubtractIPRange(const IPRange& range, const IPRange& sub_range,
                     std::vector<IPRange>* result) {
  result->clear();
  if (!IsProperSubRange(range, sub_range)) return false;
  CHECK_GE(sub_range.length(), 1);
  const IPAddress network = sub_range.network_address();
  switch (network.address_family()) {
    case AF_INET: {
      uint32 address = IPAddressToHostUInt32(network);
      for (int length = sub_range.length(); length > range.length(); --length) {
        const uint32 bit = uint32{1} << (32 - length);
        result->push_back(IPRange::UnsafeConstruct(HostUInt32ToIPAddress(address ^ bit), length));
        address &= ~(bit | (bit - 1));
      }
      break;
    }
    case AF_INET6: {
      uint128 address = IPAddressToUInt128(network);
      for (int length = sub_range.length(); length > range.length(); --length) {
        const uint128 bit = uint128(1) << (128 - length);
        result->push_back(IPRange::UnsafeConstruct(UInt128ToIPAddress(address ^ bit), length));
        address &= ~(bit | (bit - 1));
      }
      break;
    }
    default:
      LOG(FATAL) << "Unknown address family " << network.address_family();
  }
  return true;
}

// ---- Addresses and indexes.

bool IPAddressIntervalToSubnets(const IPAddress& first, const IPAddress& last,
                                std::vector<IPRange>* result) {
  result->clear();
  if (!IsInitializedAddress(first) || first.address_family() != last.address_family()) {
    return false;
  }
  const IPAddressOrdering before;
  const int bits = IPAddressLength(first);
  IPAddress current = first;
  while (!before(last, current)) {
    IPRange best(current);
    for (int length = bits - 1; length >= 0; --length) {
      const IPRange candidate(current, length);
      if (candidate.host() != current || before(last, candidate.broadcast_address())) break;
      best = candidate;
    }
    result->push_back(best);
    if (!IPAddressPlusN(best.broadcast_address(), 1, &current)) break;  // wrapped around
  }
  return !result->empty();
}

bool IPAddressPlusN(const IPAddress& address, int n, IPAddress* out) {
  if (n == 0) {
    *out = address;
    return true;
  }
  switch (address.address_family()) {
    case AF_INET: {
      const uint32 old_value = IPAddressToHostUInt32(address);
      const uint32 new_value = old_value + static_cast<uint32>(n);
      *out = HostUInt32ToIPAddress(new_value);
      return n > 0 ? new_value > old_value : new_value < old_value;
    }
    case AF_INET6: {
      const uint128 old_value = IPAddressToUInt128(address);
      const uint128 new_value = old_value + uint128(n);
      *out = UInt128ToIPAddress(new_value);
      return n > 0 ? new_value > old_value : new_value < old_value;
    }
    default:
      LOG(FATAL) << "Invalid address family " << address.address_family();
      return false;
  }
}

bool IsRangeIndexValid(const IPRange& range, uint128 index) {
  return (index >> (IPAddressLength(range.host()) - range.length())) == 0;
}

IPAddress NthAddressInRange(const IPRange& range, uint128 index) {
  const int family = range.host().address_family();
  if (family != AF_INET && family != AF_INET6) {
    LOG(FATAL) << "NthAddressInRange" << " of IPRange with invalid address family: " << family;
  }
  CHECK(IsRangeIndexValid(range, index));
  if (family == AF_INET) {
    return HostUInt32ToIPAddress(IPAddressToHostUInt32(range.host()) +
                                 static_cast<uint32>(Uint128Low64(index)));
  }
  return UInt128ToIPAddress(IPAddressToUInt128(range.host()) + index);
}

uint128 IndexInRange(const IPRange& range, const IPAddress& ip) {
  const int family = range.host().address_family();
  if (family != AF_INET && family != AF_INET6) {
    LOG(FATAL) << "IPRange with invalid address family: " << family;
  }
  CHECK(IsWithinSubnet(range, ip)) << ip << " is not within " << range;
  if (family == AF_INET) {
    return uint128(IPAddressToHostUInt32(ip) - IPAddressToHostUInt32(range.host()));
  }
  return IPAddressToUInt128(ip) - IPAddressToUInt128(range.host());
}

// ---- Netmasks.

bool NetMaskToMaskLength(const IPAddress& netmask, int* length) {
  int value;
  switch (netmask.address_family()) {
    case AF_INET:
      if (!ContiguousMaskLength32(IPAddressToHostUInt32(netmask), &value)) return false;
      break;
    case AF_INET6:
      if (!ContiguousMaskLength128(IPAddressToUInt128(netmask), &value)) return false;
      break;
    default:
      return false;
  }
  if (length != nullptr) *length = value;
  return true;
}

bool MaskLengthToIPAddress(int family, int length, IPAddress* out) {
  if (family == AF_INET && length >= 0 && length <= 32) {
    if (out != nullptr) *out = HostUInt32ToIPAddress(Mask32(length));
    return true;
  }
  if (family == AF_INET6 && length >= 0 && length <= 128) {
    if (out != nullptr) *out = UInt128ToIPAddress(Mask128(length));
    return true;
  }
  return false;
}

// ---- Others.

bool Get6to4IPv6Range(const IPRange& iprange4, IPRange* out) {
  CHECK_NE(AF_UNSPEC, iprange4.host().address_family());
  if (iprange4.host().address_family() != AF_INET) return false;
  in6_addr a = {};
  a.s6_addr[0] = 0x20;
  a.s6_addr[1] = 0x02;
  const in_addr v4 = iprange4.host().ipv4_address();
  memcpy(a.s6_addr + 2, &v4, 4);
  if (out != nullptr) *out = IPRange::UnsafeConstruct(IPAddress(a), iprange4.length() + 16);
  return true;
}

std::string AddressFamilyToString(int family) {
  switch (family) {
    case AF_UNSPEC:
      return "unspecified";
    case AF_INET:
      return "IPv4";
    case AF_INET6:
      return "IPv6";
    default:
      return "unknown";
  }
}

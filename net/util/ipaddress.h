// The address values of the network layer:
//   - IPAddress: one IPv4 or IPv6 address, or the empty (uninitialized) one;
//   - SocketAddress: an address and a port, an endpoint of a connection;
//   - IPRange: a network in prefix notation, an address and a prefix length.
// With them the free functions that build, print, parse, pack, compare, hash
// and classify them, convert endpoints to and from the kernel's socket
// structures, and do the arithmetic of networks and netmasks.
//
//   IPAddress ip;
//   if (!StringToIPAddress("2001:db8::1", &ip)) return false;
//   SocketAddress peer(ip, 443);
//   LOG(INFO) << "peer " << peer;              // "[2001:db8::1]:443"
//   IPRange net;
//   StringToIPRange("10.0.0.0/8", &net);
//   if (IsWithinSubnet(net, ip)) ...
//
// All three are plain values: copied byte for byte, no heap memory, no
// virtual operations. Empty means uninitialized; IsInitializedAddress,
// IsInitializedSocketAddress and IsInitializedRange tell them apart, and
// the stream operators print "<uninitialized ...>" for them.
//
// Failures come in the system's strengths: parse functions return false and
// leave their output untouched (a null output only validates); misuse of an
// empty or wrong-family value is a fatal check, or a debug-fatal report
// after which, with exiting on debug-fatal messages switched off, the
// function returns the documented fallback.
//
// Every function is reentrant; concurrent reads of one value are safe. The
// only shared state is the generator of the two random choices, drawn under
// its own lock.
#ifndef NET_UTIL_IPADDRESS_H_
#define NET_UTIL_IPADDRESS_H_

#include <stddef.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <iosfwd>
#include <string>
#include <vector>

#include "base/int128.h"
#include "base/integral_types.h"
#include "net/util/host_port_pair.h"
#include "strings/stringpiece.h"
#include "util/hash/hash_functors.h"

struct hostent;

// ---------------------------------------------------------------------------
// IPAddress

class IPAddress {
 public:
  // The empty address (family AF_UNSPEC).
  IPAddress() : address_family_(AF_UNSPEC) { addr_.addr6 = in6_addr(); }
  explicit IPAddress(const in_addr& addr) : address_family_(AF_INET) {
    addr_.addr6 = in6_addr();
    addr_.addr4 = addr;
  }
  explicit IPAddress(const in6_addr& addr) : address_family_(AF_INET6) {
    addr_.addr6 = addr;
  }

  // 0.0.0.0, 127.0.0.1, :: and ::1.
  static IPAddress Any4();
  static IPAddress Loopback4();
  static IPAddress Any6();
  static IPAddress Loopback6();

  // AF_UNSPEC, AF_INET or AF_INET6.
  int address_family() const { return address_family_; }

  // The address bytes; the family must match (a fatal check otherwise).
  in_addr ipv4_address() const;
  in6_addr ipv6_address() const;

  // Writes the text form and a NUL into buffer, which holds at least
  // INET6_ADDRSTRLEN bytes: a dotted quad, or IPv6 groups with the longest
  // run of zero groups as "::" (::a.b.c.d and ::ffff:a.b.c.d for the
  // compatible and mapped forms). The empty address writes the empty
  // string after a debug-fatal report.
  void ToCharBuf(char* buffer) const;
  std::string ToString() const;

  // The 4 or 16 address bytes in network order; empty (after a debug-fatal
  // report) for the empty address.
  std::string ToPackedString() const;

  // Equal families and bytes; two empty addresses are equal.
  bool operator==(const IPAddress& other) const;
  bool operator!=(const IPAddress& other) const { return !(*this == other); }

 private:
  int address_family_;
  union {
    in_addr addr4;
    in6_addr addr6;
  } addr_;
};

// True unless the address is the empty one.
inline bool IsInitializedAddress(const IPAddress& ip) {
  return ip.address_family() != AF_UNSPEC;
}

// A strict weak ordering: the empty address, then IPv4 addresses, then IPv6
// addresses, each family in numeric order of its bytes.
struct IPAddressOrdering {
  bool operator()(const IPAddress& a, const IPAddress& b) const;
};

// A 32-bit hash, widened: 0 for the empty address.
namespace __gnu_cxx {
template <>
struct hash<IPAddress> {
  size_t operator()(const IPAddress& ip) const;
};
}  // namespace __gnu_cxx

// Numbers. UInt32ToIPAddress and IPAddressToInt keep network byte order;
// the Host forms take and give host-order numbers (0x01020304 is 1.2.3.4).
IPAddress UInt32ToIPAddress(uint32 address);
IPAddress HostUInt32ToIPAddress(uint32 address);
uint32 IPAddressToHostUInt32(const IPAddress& ip);
uint32 IPAddressToInt(in_addr address);
// The 16 bytes as a big-endian number.
IPAddress UInt128ToIPAddress(const uint128& address);
uint128 IPAddressToUInt128(const IPAddress& ip);

// 32 or 128; -1 after a debug-fatal report for any other family.
int IPAddressLength(const IPAddress& ip);

// ToString, in square brackets for IPv6.
std::string IPAddressToURIString(const IPAddress& ip);

// Writes ToString(), or "<uninitialized IPAddress>" for the empty address.
std::ostream& operator<<(std::ostream& stream, const IPAddress& address);

// Dotted-quad IPv4 (four decimal parts 0-255 without leading zeros) or IPv6
// text (hexadecimal groups, at most one "::", optionally a dotted-quad tail).
// Brackets, zone suffixes, netmasks and white space are refused, as is text
// holding a NUL. A null text gives false.
bool StringToIPAddress(const char* text, IPAddress* out);
bool StringToIPAddress(const std::string& text, IPAddress* out);
bool StringToIPAddress(StringPiece text, IPAddress* out);
IPAddress StringToIPAddressOrDie(const char* text);
IPAddress StringToIPAddressOrDie(const std::string& text);

// 4 bytes give IPv4, 16 bytes IPv6; any other length is false.
bool PackedStringToIPAddress(StringPiece packed, IPAddress* out);
bool PackedStringToIPAddress(const char* data, size_t length, IPAddress* out);
IPAddress PackedStringToIPAddressOrDie(StringPiece packed);

// Exactly 32 hexadecimal digits, nothing else.
bool ColonlessHexToIPv6Address(StringPiece hex, IPAddress* out);

// The reverse-DNS name: d.c.b.a.in-addr.arpa, or the 32 nibbles in reverse
// order under ip6.arpa. "unspecified.arpa" after a debug-fatal report for
// the empty address.
std::string IPAddressToPTRString(const IPAddress& ip);
// The inverse, for whole addresses only; one trailing dot is allowed, the
// suffixes are matched case-sensitively.
bool PTRStringToIPAddress(StringPiece name, IPAddress* out);

// 0.0.0.0 or ::.
bool IsAnyIPAddress(const IPAddress& ip);
// 127.0.0.0/8 or ::1. IPv4-mapped forms are not loopback.
bool IsLoopbackIPAddress(const IPAddress& ip);
// 127.0.0.1 or ::1.
bool IsCanonicalLoopbackIPAddress(const IPAddress& ip);

// IPv4 addresses carried in IPv6 ones. Each is false for an address not of
// its form (any IPv4 address among them) and writes its outputs, each of
// which may be null, only on success. The empty address is a fatal check.
bool GetCompatIPv4Address(const IPAddress& ip6, IPAddress* out);   // ::a.b.c.d
bool GetMappedIPv4Address(const IPAddress& ip6, IPAddress* out);   // ::ffff:a.b.c.d
bool Get6to4IPv4Address(const IPAddress& ip6, IPAddress* out);     // 2002::/16
bool GetIsatapIPv4Address(const IPAddress& ip6, IPAddress* out);   // ...:[0-3]00:5efe:a.b.c.d
bool GetTeredoInfo(const IPAddress& ip6, IPAddress* server, uint16* flags, uint16* port,
                   IPAddress* client);                              // 2001::/32
// The client address of the compatible, mapped, 6to4 or Teredo form.
bool GetEmbeddedIPv4ClientAddress(const IPAddress& ip6, IPAddress* out);

// An IPv4-mapped address becomes IPv4; anything else is returned as it is.
IPAddress NormalizeIPAddress(const IPAddress& ip);
// IPv4 a.b.c.d becomes ::ffff:a.b.c.d; IPv6 is returned as it is; the empty
// address is a fatal check.
IPAddress DualstackIPAddress(const IPAddress& ip);
// Always IPv4: IPv4 unchanged, :: and ::1 as 0.0.0.0 and 127.0.0.1, any
// other IPv6 address a stand-in in 224.0.0.0/3 (never 255.255.255.255)
// hashed from its embedded IPv4 client or else its /64. The empty address
// is a fatal check.
IPAddress GetCoercedIPv4Address(const IPAddress& ip);

// One address drawn from a process-wide generator with a fixed seed, so the
// sequence of picks is the same in every process. An empty list is an
// assertion failure.
IPAddress ChooseRandomAddress(const hostent* host);
IPAddress ChooseRandomIPAddress(const std::vector<IPAddress>* ipvec);

// ---------------------------------------------------------------------------
// SocketAddress

class SocketAddress {
 public:
  // Empty host, port 0.
  SocketAddress() : port_(0) {}
  SocketAddress(const IPAddress& host, uint16 port) : host_(host), port_(port) {}
  // The family must be AF_INET (a fatal check).
  explicit SocketAddress(const sockaddr_in& sin);
  // AF_UNSPEC gives the empty socket address; AF_INET and AF_INET6 the
  // endpoint (flow information and scope are dropped); any other family is
  // fatal.
  explicit SocketAddress(const sockaddr& sa);
  explicit SocketAddress(const sockaddr_storage& ss);

  IPAddress host() const { return host_; }
  // The port in host order; a debug-fatal report first for the empty
  // socket address.
  uint16 port() const;

  // The IPv4 structure; the host must be IPv4 (a fatal check).
  sockaddr_in ipv4_address() const;
  // The structure of the host's own family; fatal for the empty address.
  sockaddr_storage generic_address() const;

  // "10.0.0.1:80", "[2001:db8::1]:443"; empty after a debug-fatal report
  // for the empty socket address.
  std::string ToString() const;
  // The packed host followed by the port in network order: 6 or 18 bytes.
  std::string ToPackedString() const;

  bool operator==(const SocketAddress& other) const {
    return port_ == other.port_ && host_ == other.host_;
  }
  bool operator!=(const SocketAddress& other) const { return !(*this == other); }

 private:
  IPAddress host_;
  uint16 port_;  // host order
};

inline bool IsInitializedSocketAddress(const SocketAddress& address) {
  return IsInitializedAddress(address.host());
}

// Empty socket addresses first, then by host, then by port.
struct SocketAddressOrdering {
  bool operator()(const SocketAddress& a, const SocketAddress& b) const;
};

namespace __gnu_cxx {
template <>
struct hash<SocketAddress> {
  size_t operator()(const SocketAddress& address) const;
};
}  // namespace __gnu_cxx

// Writes ToString(), or "<uninitialized SocketAddress>" for the empty one.
std::ostream& operator<<(std::ostream& stream, const SocketAddress& address);

// a.b.c.d:port or [ipv6]:port; the port is required. Host names are not
// resolved; a bare IPv6 address and a bracketed IPv4 one are refused.
bool StringToSocketAddress(StringPiece text, SocketAddress* out);
// The same, and also a.b.c.d or [ipv6] alone, which take default_port.
bool StringToSocketAddressWithDefaultPort(StringPiece text, uint16 default_port,
                                          SocketAddress* out);
// "host:port", with a bare IPv6 literal host in brackets and a null host as
// "(null)".
std::string HostPortString(const HostPortPair& pair);

// Only 6 or 18 bytes form a packed socket address.
bool PackedStringToSocketAddress(StringPiece packed, SocketAddress* out);

// Fills storage with the endpoint as a structure of family (AF_UNSPEC: the
// host's own) and *size (when not null) with its length. An IPv4 endpoint
// becomes its mapped form for AF_INET6, and [::] becomes 0.0.0.0 for
// AF_INET. Any other conversion logs a WARNING and returns false, with
// storage's family set to 0xffff and *size to 0.
bool SocketAddressToFamily(int family, const SocketAddress& address,
                           sockaddr_storage* storage, unsigned int* size);
// The same, except that 0.0.0.0 for AF_INET6 becomes [::], so that an IPv6
// socket bound to the IPv4 any address binds to all addresses.
bool SocketAddressToFamilyForBind(int family, const SocketAddress& address,
                                  sockaddr_storage* storage, unsigned int* size);

// An IPv4-mapped host becomes IPv4; the port is kept.
SocketAddress NormalizeSocketAddress(const SocketAddress& address);
SocketAddress NormalizeSocketAddress(const sockaddr& sa);
SocketAddress NormalizeSocketAddress(const sockaddr_storage& ss);

// ---------------------------------------------------------------------------
// IPRange

class IPRange {
 public:
  // The empty range: empty host, length -1.
  IPRange() : length_(-1) {}
  // The single-address range (/32 or /128); for the empty host the empty
  // range after a debug-fatal report.
  explicit IPRange(const IPAddress& host);
  // Truncating: host bits beyond the prefix are cleared, a length above
  // the family's maximum is cut down to it; a negative length is fatal.
  IPRange(const IPAddress& host, int length);

  // Takes the arguments as they are; a host with bits beyond the prefix, or
  // a length outside the family's range, is fatal.
  static IPRange UnsafeConstruct(const IPAddress& host, int length);

  IPAddress host() const { return host_; }
  int length() const { return length_; }
  // The first address; fatal for the empty range.
  IPAddress network_address() const;
  // The last address; fatal for the empty range.
  IPAddress broadcast_address() const;

  // "10.0.0.0/8"; "/-1" (after the host's debug-fatal report) for the
  // empty range.
  std::string ToString() const;
  // One length byte (the length for IPv6, 200 plus the length for IPv4),
  // then the prefix's bytes without trailing zero bytes. Fatal for the
  // empty range.
  std::string ToPackedString() const;

  bool operator==(const IPRange& other) const {
    return length_ == other.length_ && host_ == other.host_;
  }
  bool operator!=(const IPRange& other) const { return !(*this == other); }

 private:
  struct Unchecked {};
  // UnsafeConstruct: stores the arguments, then checks them.
  IPRange(const IPAddress& host, int length, Unchecked);

  IPAddress host_;
  int length_;
};

inline bool IsInitializedRange(const IPRange& range) {
  return IsInitializedAddress(range.host());
}

// Empty ranges first, then by network address, then shorter before longer.
struct IPRangeOrdering {
  bool operator()(const IPRange& a, const IPRange& b) const;
};

namespace __gnu_cxx {
template <>
struct hash<IPRange> {
  size_t operator()(const IPRange& range) const;
};
}  // namespace __gnu_cxx

// Writes ToString(), or "<uninitialized IPRange>" for the empty range.
std::ostream& operator<<(std::ostream& stream, const IPRange& range);

namespace net_util_internal {
// The address with the bits beyond *length cleared. *length is cut down to
// the family's maximum; the empty address gives itself and a length of -1.
// A negative length for a real address is fatal.
IPAddress TruncateIPAndLength(const IPAddress& address, int* length);
}  // namespace net_util_internal

// The address with the bits beyond length cleared; the empty address is
// fatal.
IPAddress TruncateIPAddress(const IPAddress& address, int length);

// An address, optionally "/" and a decimal length or (IPv4) a contiguous
// dotted netmask. StringToIPRange refuses host bits beyond the prefix,
// StringToIPRangeAndTruncate clears them.
bool StringToIPRange(StringPiece text, IPRange* out);
bool StringToIPRangeAndTruncate(StringPiece text, IPRange* out);
IPRange StringToIPRangeOrDie(StringPiece text);

// The inverse of IPRange::ToPackedString. A length code outside 0-128 and
// 200-232 is logged at ERROR.
bool PackedStringToIPRange(StringPiece packed, IPRange* out);

// Whether the address lies in the range (never for the other family).
bool IsWithinSubnet(const IPRange& range, const IPAddress& address);
// Whether sub_range lies in range and is strictly smaller.
bool IsProperSubRange(const IPRange& range, const IPRange& sub_range);
// The prefixes that with sub_range partition range, longest first; false
// (and an empty result) unless sub_range is a proper sub-range.
bool SubtractIPRange(const IPRange& range, const IPRange& sub_range,
                     std::vector<IPRange>* result);

// The fewest prefixes covering exactly first to last, ascending; false
// (and an empty result) for a reversed, mixed-family or empty interval.
bool IPAddressIntervalToSubnets(const IPAddress& first, const IPAddress& last,
                                std::vector<IPRange>* result);
// *out = address + n, modulo the family's size; false when that wrapped
// around. The empty address is fatal.
bool IPAddressPlusN(const IPAddress& address, int n, IPAddress* out);

// Whether index is below the number of addresses in the range.
bool IsRangeIndexValid(const IPRange& range, uint128 index);
// The host plus index; an index outside the range is fatal.
IPAddress NthAddressInRange(const IPRange& range, uint128 index);
// The address minus the host; an address outside the range is fatal.
uint128 IndexInRange(const IPRange& range, const IPAddress& ip);

// The prefix length of a contiguous netmask; false for any other mask.
bool NetMaskToMaskLength(const IPAddress& netmask, int* length);
// The netmask of a prefix length of the family.
bool MaskLengthToIPAddress(int family, int length, IPAddress* out);

// 2002:a.b.c.d::/(length + 16) for an IPv4 range; false for IPv6; the empty
// range is fatal.
bool Get6to4IPv6Range(const IPRange& iprange4, IPRange* out);

// "unspecified", "IPv4", "IPv6" or "unknown".
std::string AddressFamilyToString(int family);

#endif  // NET_UTIL_IPADDRESS_H_

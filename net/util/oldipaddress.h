// The older IPv4 interface, for code that still keeps addresses as bare
// 32-bit numbers in network byte order (the bytes a, b, c, d of a.b.c.d in
// memory order, as in an in_addr): dotted-quad parsing and printing, an
// address-and-mask pair with a compact text and a 64-bit numeric form,
// masking, and the printing of kernel socket-address structures. New code
// uses IPAddress and IPRange (net/util/ipaddress.h).
//
//   IPPlusMask net;
//   if (net.Parse("10.0.0.0/8", 32) && net.IsInSubnetBucket(peer)) ...
//   char buf[19];
//   LOG(INFO) << net.Unparse(buf);          // "10.0.0.0/8"
//
// No state; every function is reentrant.
#ifndef NET_UTIL_OLDIPADDRESS_H_
#define NET_UTIL_OLDIPADDRESS_H_

#include <assert.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <iosfwd>
#include <string>

#include "base/integral_types.h"

// An IPv4 address as a number in network byte order.
typedef uint32 OldIPAddress;

// The address with only its first significant_bits bits kept (none for 0
// or less); more than 32 fails an assertion.
inline OldIPAddress IPSubnetBucket(OldIPAddress address, int significant_bits) {
  assert(significant_bits <= 32);
  if (significant_bits <= 0) return 0;
  return address & htonl(~uint32{0} << (32 - significant_bits));
}

// An IPv4 network: an address already truncated to its mask length.
class IPPlusMask {
 public:
  IPPlusMask() : ip_(0), mask_(0) {}

  // A dotted quad whose four numbers read like strtoul with base 0 (so
  // 010 is octal and 0x0a hexadecimal), each at most 255, then optionally
  // "/" and a mask length (default_mask without one) of at most 32, after
  // which a blank ends the text. The address is truncated to the mask. On
  // failure the object becomes 0.0.0.0/0 and the result is false.
  bool Parse(const char* text, int default_mask);

  // "10.0.0.0/8"; the mask is left out when it is 32. buffer holds at
  // least 19 bytes; returns it.
  const char* Unparse(char* buffer) const;

  // Whether address lies in this network.
  bool IsInSubnetBucket(OldIPAddress address) const {
    return IPSubnetBucket(address, mask_) == ip_;
  }

  // The mask in bits 32-39 and the address, as stored, in bits 0-31.
  uint64 NumericEncode() const { return (uint64{mask_} << 32) | ip_; }
  // The inverse; bits 40-63 are ignored. A mask above 32 fails and leaves
  // the object unchanged.
  bool NumericDecode(uint64 value);

  OldIPAddress ip() const { return ip_; }
  uint8 mask() const { return mask_; }

 private:
  OldIPAddress ip_;  // network byte order, truncated to mask_
  uint8 mask_;       // 0 to 32
};

std::ostream& operator<<(std::ostream& stream, const IPPlusMask& ip_plus_mask);

// IPPlusMask::Parse with default mask 32; a mask in the text truncates.
bool IPAddressParse(const char* text, OldIPAddress* address);

// The dotted quad into buffer (at least 16 bytes), returned.
char* IPAddressUnparse(OldIPAddress address, char* buffer);
std::string IPAddressUnparse(OldIPAddress address);

// Sets the family, address and port (converted to network order) of *out
// and nothing else: the caller zeroes it first.
void IPAddressAndPortToSockaddr(OldIPAddress address, uint16 port, sockaddr_in* out);

// "10.0.0.1:80", "[::1]:443" (no scope); any family but AF_INET and
// AF_INET6 is fatal.
std::string SockaddrToString(const sockaddr& sa);
std::string SockaddrToString(const sockaddr_in& sin);
std::string SockaddrToString(const sockaddr_storage& ss);

#endif  // NET_UTIL_OLDIPADDRESS_H_

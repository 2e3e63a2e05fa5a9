// IPAddress: the value type for one IPv4 or IPv6 address, or the empty
// (uninitialized) address. A plain value of a family and the address bytes
// in network order; copied byte for byte, no heap memory.
//
//   IPAddress a(addr4);            // from an in_addr
//   LOG(INFO) << "peer " << a;     // "10.0.0.1"; "<uninitialized IPAddress>"
//                                  // for the empty address
//
// Concurrent reads of one value are safe; a value that is written needs
// outside locking like any plain value.
#ifndef NET_UTIL_IPADDRESS_H_
#define NET_UTIL_IPADDRESS_H_

#include <netinet/in.h>
#include <sys/socket.h>

#include <iosfwd>
#include <string>

class IPAddress {
 public:
  // The empty address (family AF_UNSPEC).
  IPAddress() : address_family_(AF_UNSPEC) {}
  explicit IPAddress(const in_addr& addr) : address_family_(AF_INET) {
    addr_.addr4 = addr;
  }
  explicit IPAddress(const in6_addr& addr) : address_family_(AF_INET6) {
    addr_.addr6 = addr;
  }

  int address_family() const { return address_family_; }

  // Writes the text form (dotted quad, or the platform's IPv6 text) and a
  // NUL into buffer, which holds at least INET6_ADDRSTRLEN bytes. The empty
  // address writes the empty string after a debug-fatal report.
  void ToCharBuf(char* buffer) const;
  std::string ToString() const;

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

// Writes ToString(), or "<uninitialized IPAddress>" for the empty address.
std::ostream& operator<<(std::ostream& stream, const IPAddress& address);

#endif  // NET_UTIL_IPADDRESS_H_

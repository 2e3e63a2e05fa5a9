// SocketAddress of net/util/ipaddress.h.
#include <arpa/inet.h>
#include <string.h>

#include <ostream>

#include "base/logging.h"
#include "net/util/ipaddress.h"
#include "net/util/ipaddress_internal.h"
#include "strings/hostport.h"
#include "strings/strcat.h"
#include "util/hash/hash32_num.h"

namespace {

SocketAddress FromSockaddrIn6(const sockaddr_in6& sin6) {
  return SocketAddress(IPAddress(sin6.sin6_addr), ntohs(sin6.sin6_port));
}

// The structure of a family, from the generic structure of that family.
SocketAddress FromGeneric(const void* sa, sa_family_t family) {
  switch (family) {
    case AF_UNSPEC:
      return SocketAddress();
    case AF_INET: {
      sockaddr_in sin;
      memcpy(&sin, sa, sizeof sin);
      return SocketAddress(sin);
    }
    case AF_INET6: {
      sockaddr_in6 sin6;
      memcpy(&sin6, sa, sizeof sin6);
      return FromSockaddrIn6(sin6);
    }
    default:
      LOG(FATAL) << "Unknown address family " << family;
      return SocketAddress();
  }
}

bool ToFamily(int family, const SocketAddress& address, bool for_bind,
              sockaddr_storage* storage, unsigned int* size) {
  const IPAddress host = address.host();
  if (family == AF_UNSPEC) family = host.address_family();
  if (family == AF_INET) {
    memset(storage, 0, sizeof(sockaddr_in));
    if (size != nullptr) *size = sizeof(sockaddr_in);
    IPAddress v4;
    if (host.address_family() == AF_INET) {
      v4 = host;
    } else if (host.address_family() == AF_INET6 && host == IPAddress::Any6()) {
      v4 = IPAddress::Any4();
    }
    if (IsInitializedAddress(v4)) {
      sockaddr_in sin;
      memset(&sin, 0, sizeof sin);
      sin.sin_family = AF_INET;
      sin.sin_addr = v4.ipv4_address();
      sin.sin_port = htons(address.port());
      memcpy(storage, &sin, sizeof sin);
      return true;
    }
  } else if (family == AF_INET6) {
    memset(storage, 0, sizeof(sockaddr_in6));
    if (size != nullptr) *size = sizeof(sockaddr_in6);
    IPAddress v6;
    if (host.address_family() == AF_INET6) {
      v6 = host;
    } else if (host.address_family() == AF_INET) {
      v6 = for_bind && host == IPAddress::Any4() ? IPAddress::Any6() : DualstackIPAddress(host);
    }
    if (IsInitializedAddress(v6)) {
      sockaddr_in6 sin6;
      memset(&sin6, 0, sizeof sin6);
      sin6.sin6_family = AF_INET6;
      sin6.sin6_addr = v6.ipv6_address();
      sin6.sin6_port = htons(address.port());
      memcpy(storage, &sin6, sizeof sin6);
      return true;
    }
  }
  LOG(WARNING) << "Can't convert address family " << host.address_family() << " to "
               << family;
  memset(storage, 0, sizeof(sockaddr_in));
  storage->ss_family = 0xffff;
  if (size != nullptr) *size = 0;
  return false;
}

bool ParseSocketAddress(StringPiece text, int default_port, SocketAddress* out) {
  StringPiece host_text;
  uint16 port;
  if (!ParseHostOptionalPort(text, default_port, &host_text, &port)) return false;
  IPAddress host;
  if (!StringToIPAddress(host_text, &host)) return false;
  // Brackets exactly around IPv6 hosts.
  if (text.starts_with("[") != (host.address_family() == AF_INET6)) return false;
  if (out != nullptr) *out = SocketAddress(host, port);
  return true;
}

}  // namespace

SocketAddress::SocketAddress(const sockaddr_in& sin)
    : host_(sin.sin_addr), port_(ntohs(sin.sin_port)) {
  CHECK_EQ(AF_INET, sin.sin_family);
}

SocketAddress::SocketAddress(const sockaddr& sa) : SocketAddress(FromGeneric(&sa, sa.sa_family)) {}

SocketAddress::SocketAddress(const sockaddr_storage& ss)
    : SocketAddress(FromGeneric(&ss, ss.ss_family)) {}

uint16 SocketAddress::port() const {
  if (!IsInitializedAddress(host_)) {
    IPADDRESS_DFATAL << "Trying to take port() of an empty SocketAddress";
  }
  return port_;
}

sockaddr_in SocketAddress::ipv4_address() const {
  sockaddr_in sin;
  memset(&sin, 0, sizeof sin);
  sin.sin_family = AF_INET;
  sin.sin_addr = host_.ipv4_address();
  sin.sin_port = htons(port_);
  return sin;
}

sockaddr_storage SocketAddress::generic_address() const {
  sockaddr_storage ret;
  unsigned int size;
  CHECK(SocketAddressToFamily(AF_UNSPEC, *this, &ret, &size))
      << "Called generic_address() on " << *this;
  return ret;
}

std::string SocketAddress::ToString() const {
  if (!IsInitializedAddress(host_)) {
    IPADDRESS_DFATAL << "Calling ToString() on an empty SocketAddress";
    return std::string();
  }
  return StrCat(IPAddressToURIString(host_), ":", port_);
}

std::string SocketAddress::ToPackedString() const {
  std::string packed = host_.ToPackedString();
  const uint16 port = htons(port_);
  packed.append(reinterpret_cast<const char*>(&port), 2);
  return packed;
}

bool SocketAddressOrdering::operator()(const SocketAddress& a, const SocketAddress& b) const {
  if (!IsInitializedSocketAddress(b)) return false;
  if (!IsInitializedSocketAddress(a)) return true;
  if (a.host() != b.host()) return IPAddressOrdering()(a.host(), b.host());
  return a.port() < b.port();
}

size_t __gnu_cxx::hash<SocketAddress>::operator()(const SocketAddress& address) const {
  const size_t h = hash<IPAddress>()(address.host());
  if (!IsInitializedSocketAddress(address)) return h;
  return Hash32NumWithSeed(static_cast<uint32>(h), address.port());
}

std::ostream& operator<<(std::ostream& stream, const SocketAddress& address) {
  if (!IsInitializedSocketAddress(address)) return stream << "<uninitialized SocketAddress>";
  return stream << address.ToString();
}

bool StringToSocketAddress(StringPiece text, SocketAddress* out) {
  return ParseSocketAddress(text, -1, out);
}

bool StringToSocketAddressWithDefaultPort(StringPiece text, uint16 default_port,
                                          SocketAddress* out) {
  return ParseSocketAddress(text, default_port, out);
}

std::string HostPortString(const HostPortPair& pair) {
  return HostPortString(StringPiece(pair.host), pair.port);
}

bool PackedStringToSocketAddress(StringPiece packed, SocketAddress* out) {
  if (packed.size() < 2) return false;
  IPAddress host;
  if (!PackedStringToIPAddress(packed.data(), static_cast<size_t>(packed.size() - 2), &host)) {
    return false;
  }
  uint16 port;
  memcpy(&port, packed.data() + packed.size() - 2, 2);
  if (out != nullptr) *out = SocketAddress(host, ntohs(port));
  return true;
}

bool SocketAddressToFamily(int family, const SocketAddress& address, sockaddr_storage* storage,
                           unsigned int* size) {
  return ToFamily(family, address, false, storage, size);
}

bool SocketAddressToFamilyForBind(int family, const SocketAddress& address,
                                  sockaddr_storage* storage, unsigned int* size) {
  return ToFamily(family, address, true, storage, size);
}

SocketAddress NormalizeSocketAddress(const SocketAddress& address) {
  if (address.host().address_family() != AF_INET6) return address;
  return SocketAddress(NormalizeIPAddress(address.host()), address.port());
}

SocketAddress NormalizeSocketAddress(const sockaddr& sa) {
  return NormalizeSocketAddress(SocketAddress(sa));
}

SocketAddress NormalizeSocketAddress(const sockaddr_storage& ss) {
  return NormalizeSocketAddress(SocketAddress(ss));
}

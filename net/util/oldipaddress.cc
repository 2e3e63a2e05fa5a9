#include "net/util/oldipaddress.h"

#include <arpa/inet.h>
#include <string.h>

#include <ostream>

#include "base/logging.h"
#include "net/util/ipaddress.h"
#include "strings/number_format.h"
#include "strings/split_functions.h"
#include "strings/strcat.h"

bool IPPlusMask::Parse(const char* text, int default_mask) {
  ip_ = 0;
  mask_ = 0;
  const char* cursor = text;
  uint32 parts[4];
  if (!SplitOneUint32Token(&cursor, ".", &parts[0]) ||
      !SplitOneUint32Token(&cursor, ".", &parts[1]) ||
      !SplitOneUint32Token(&cursor, ".", &parts[2]) ||
      !SplitOneUint32Token(&cursor, "/", &parts[3])) {
    return false;
  }
  int64 mask = default_mask;
  if (cursor != nullptr) {
    uint32 value;
    if (!SplitOneUint32Token(&cursor, " ", &value)) return false;
    mask = value;
  }
  uint8 bytes[4];
  for (int i = 0; i < 4; ++i) {
    if (parts[i] > 255) return false;
    bytes[i] = static_cast<uint8>(parts[i]);
  }
  if (mask < 0 || mask > 32) return false;
  OldIPAddress address;
  memcpy(&address, bytes, sizeof address);
  ip_ = IPSubnetBucket(address, static_cast<int>(mask));
  mask_ = static_cast<uint8>(mask);
  return true;
}

const char* IPPlusMask::Unparse(char* buffer) const {
  char* p = buffer + strlen(IPAddressUnparse(ip_, buffer));
  if (mask_ != 32) {
    *p++ = '/';
    p = FastUInt32ToBufferLeft(mask_, p);
    *p = '\0';
  }
  return buffer;
}

bool IPPlusMask::NumericDecode(uint64 value) {
  const uint64 mask = (value >> 32) & 0xff;
  if (mask > 32) return false;
  ip_ = static_cast<OldIPAddress>(value);
  mask_ = static_cast<uint8>(mask);
  return true;
}

std::ostream& operator<<(std::ostream& stream, const IPPlusMask& ip_plus_mask) {
  char buffer[19];
  return stream << ip_plus_mask.Unparse(buffer);
}

bool IPAddressParse(const char* text, OldIPAddress* address) {
  IPPlusMask parsed;
  if (!parsed.Parse(text, 32)) return false;
  *address = parsed.ip();
  return true;
}

char* IPAddressUnparse(OldIPAddress address, char* buffer) {
  UInt32ToIPAddress(address).ToCharBuf(buffer);
  return buffer;
}

std::string IPAddressUnparse(OldIPAddress address) {
  char buffer[16];
  return IPAddressUnparse(address, buffer);
}

void IPAddressAndPortToSockaddr(OldIPAddress address, uint16 port, sockaddr_in* out) {
  out->sin_family = AF_INET;
  out->sin_addr.s_addr = address;
  out->sin_port = htons(port);
}

namespace {

// The structure of the family, copied out of the caller's larger one.
std::string SockaddrToStringAt(const void* sa, sa_family_t family) {
  switch (family) {
    case AF_INET: {
      sockaddr_in sin;
      memcpy(&sin, sa, sizeof sin);
      return StrCat(IPAddress(sin.sin_addr).ToString(), ":", ntohs(sin.sin_port));
    }
    case AF_INET6: {
      sockaddr_in6 sin6;
      memcpy(&sin6, sa, sizeof sin6);
      return StrCat("[", IPAddress(sin6.sin6_addr).ToString(), "]:", ntohs(sin6.sin6_port));
    }
    default:
      LOG(FATAL) << "Unknown protocol family " << family;
      return std::string();
  }
}

}  // namespace

std::string SockaddrToString(const sockaddr& sa) { return SockaddrToStringAt(&sa, sa.sa_family); }

std::string SockaddrToString(const sockaddr_in& sin) {
  return SockaddrToStringAt(&sin, sin.sin_family);
}

std::string SockaddrToString(const sockaddr_storage& ss) {
  return SockaddrToStringAt(&ss, ss.ss_family);
}

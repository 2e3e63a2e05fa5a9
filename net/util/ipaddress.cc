#include "net/util/ipaddress.h"

#include <assert.h>
#include <netdb.h>
#include <string.h>

#include <ostream>

#include "base/logging.h"
#include "base/mutex.h"
#include "net/util/ipaddress_internal.h"
#include "strings/ascii_ctype.h"
#include "strings/number_format.h"
#include "util/coding/endian.h"
#include "util/hash/hash32_num.h"
#include "util/hash/hash_to_32.h"
#include "util/random/acmrandom.h"

namespace {

// The generator of the random choices, with the fixed seed 301 so that every
// process draws the same sequence.
Mutex random_ip_lock(base::LINKER_INITIALIZED);
ACMRandom random_ip_rng(ACMRandom::DeprecatedDefaultSeed());  // guarded by random_ip_lock

const uint8* Bytes(const in_addr& a) { return reinterpret_cast<const uint8*>(&a); }
const uint8* Bytes(const in6_addr& a) { return a.s6_addr; }

// The value of each hexadecimal digit, -1 for every other byte.
constexpr struct HexTable {
  int8 value[256];
  constexpr HexTable() : value() {
    for (int c = 0; c < 256; ++c) value[c] = -1;
    for (int c = '0'; c <= '9'; ++c) value[c] = static_cast<int8>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) value[c] = static_cast<int8>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) value[c] = static_cast<int8>(c - 'A' + 10);
  }
} kHex;

int HexValue(char c) { return kHex.value[static_cast<uint8>(c)]; }

// Exactly four decimal parts 0-255 separated by single dots, without
// leading zeros, filling the whole of [p, end).
bool ParseIPv4(const char* p, const char* end, uint8* out) {
  uint8 bytes[4];
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (p == end || *p != '.') return false;
      ++p;
    }
    if (p == end || !ascii_isdigit(*p)) return false;
    unsigned value = static_cast<unsigned>(*p++ - '0');
    if (p != end && ascii_isdigit(*p)) {
      if (value == 0) return false;
      value = value * 10 + static_cast<unsigned>(*p++ - '0');
      if (p != end && ascii_isdigit(*p)) {
        value = value * 10 + static_cast<unsigned>(*p++ - '0');
        if (value > 255) return false;
      }
    }
    bytes[i] = static_cast<uint8>(value);
  }
  if (p != end) return false;
  memcpy(out, bytes, 4);
  return true;
}

// Groups of one to four hexadecimal digits separated by ":", at most one
// "::" standing for one or more zero groups, and optionally a dotted quad
// in place of the last two groups.
bool ParseIPv6(const char* p, const char* end, uint8* out) {
  uint8 bytes[16] = {};
  int filled = 0;   // bytes written
  int gap = -1;     // where "::" stands, in bytes
  if (p == end) return false;
  if (*p == ':') {
    ++p;
    if (p == end || *p != ':') return false;
  }
  const char* group = p;  // start of the current group
  int digits = 0;
  unsigned value = 0;
  while (p < end) {
    const char c = *p++;
    const int digit = HexValue(c);
    if (digit >= 0) {
      if (digits == 4) return false;
      value = (value << 4) | static_cast<unsigned>(digit);
      ++digits;
      continue;
    }
    if (c == ':') {
      group = p;
      if (digits == 0) {
        if (gap >= 0) return false;
        gap = filled;
        continue;
      }
      if (p == end) return false;  // a trailing single ':'
      if (filled + 2 > 16) return false;
      bytes[filled++] = static_cast<uint8>(value >> 8);
      bytes[filled++] = static_cast<uint8>(value);
      digits = 0;
      value = 0;
      continue;
    }
    if (c == '.' && filled + 4 <= 16 && ParseIPv4(group, end, bytes + filled)) {
      filled += 4;
      digits = 0;
      p = end;
      break;
    }
    return false;
  }
  if (digits > 0) {
    if (filled + 2 > 16) return false;
    bytes[filled++] = static_cast<uint8>(value >> 8);
    bytes[filled++] = static_cast<uint8>(value);
  }
  if (gap >= 0) {
    if (filled == 16) return false;  // "::" would stand for no group
    const int tail = filled - gap;
    memmove(bytes + 16 - tail, bytes + gap, static_cast<size_t>(tail));
    memset(bytes + gap, 0, static_cast<size_t>(16 - tail - gap));
    filled = 16;
  }
  if (filled != 16) return false;
  memcpy(out, bytes, 16);
  return true;
}

char* FormatIPv4(const uint8* b, char* p) {
  for (int i = 0; i < 4; ++i) {
    if (i > 0) *p++ = '.';
    p = FastUInt32ToBufferLeft(b[i], p);
  }
  return p;
}

// Lower-case groups without leading zeros; the longest run of two or more
// zero groups (the leftmost of equals) as "::"; the compatible and mapped
// forms end in a dotted quad.
void FormatIPv6(const uint8* b, char* p) {
  static const char kHex[] = "0123456789abcdef";
  uint16 words[8];
  for (int i = 0; i < 8; ++i) words[i] = static_cast<uint16>((b[2 * i] << 8) | b[2 * i + 1]);
  int best_base = -1, best_len = 0, cur_base = -1, cur_len = 0;
  for (int i = 0; i < 8; ++i) {
    if (words[i] == 0) {
      if (cur_base < 0) {
        cur_base = i;
        cur_len = 1;
      } else {
        ++cur_len;
      }
    } else if (cur_base >= 0) {
      if (cur_len > best_len) {
        best_base = cur_base;
        best_len = cur_len;
      }
      cur_base = -1;
    }
  }
  if (cur_base >= 0 && cur_len > best_len) {
    best_base = cur_base;
    best_len = cur_len;
  }
  if (best_len < 2) best_base = -1;
  for (int i = 0; i < 8; ++i) {
    if (best_base >= 0 && i >= best_base && i < best_base + best_len) {
      if (i == best_base) *p++ = ':';
      continue;
    }
    if (i != 0) *p++ = ':';
    if (i == 6 && best_base == 0 && (best_len == 6 || (best_len == 5 && words[5] == 0xffff))) {
      p = FormatIPv4(b + 12, p);
      *p = '\0';
      return;
    }
    const unsigned w = words[i];
    if (w >= 0x1000) *p++ = kHex[w >> 12];
    if (w >= 0x100) *p++ = kHex[(w >> 8) & 0xf];
    if (w >= 0x10) *p++ = kHex[(w >> 4) & 0xf];
    *p++ = kHex[w & 0xf];
  }
  if (best_base >= 0 && best_base + best_len == 8) *p++ = ':';
  *p = '\0';
}

IPAddress FromBytes4(const uint8* b) {
  in_addr a;
  memcpy(&a, b, 4);
  return IPAddress(a);
}

IPAddress FromBytes6(const uint8* b) {
  in6_addr a;
  memcpy(&a, b, 16);
  return IPAddress(a);
}

enum LoopbackMode { kAnyLoopback, kCanonicalLoopback };

bool IsLoopback(const IPAddress& ip, LoopbackMode mode) {
  switch (ip.address_family()) {
    case AF_INET: {
      const uint32 address = IPAddressToHostUInt32(ip);
      if (mode == kCanonicalLoopback) return address == INADDR_LOOPBACK;
      return address >> 24 == 127;
    }
    case AF_INET6:
      return ip == IPAddress::Loopback6();
    case AF_UNSPEC:
      IPADDRESS_DFATAL << "Calling IsLoopbackIPAddress() on an empty IPAddress";
      return false;
    default:
      IPADDRESS_DFATAL << "Calling IsLoopbackIPAddress() on an IPAddress "
                       << "with unknown address family " << ip.address_family();
      return false;
  }
}

bool IsTeredo(const uint8* b) { return b[0] == 0x20 && b[1] == 0x01 && b[2] == 0 && b[3] == 0; }

bool AllZero(const uint8* b, int n) {
  for (int i = 0; i < n; ++i) {
    if (b[i] != 0) return false;
  }
  return true;
}

}  // namespace

// ---- Construction and access.

IPAddress IPAddress::Any4() { return HostUInt32ToIPAddress(INADDR_ANY); }
IPAddress IPAddress::Loopback4() { return HostUInt32ToIPAddress(INADDR_LOOPBACK); }
IPAddress IPAddress::Any6() { return IPAddress(in6addr_any); }
IPAddress IPAddress::Loopback6() { return IPAddress(in6addr_loopback); }

in_addr IPAddress::ipv4_address() const {
  CHECK_EQ(AF_INET, address_family_);
  return addr_.addr4;
}

in6_addr IPAddress::ipv6_address() const {
  CHECK_EQ(AF_INET6, address_family_);
  return addr_.addr6;
}

IPAddress UInt32ToIPAddress(uint32 address) {
  in_addr a;
  a.s_addr = address;
  return IPAddress(a);
}

IPAddress HostUInt32ToIPAddress(uint32 address) { return UInt32ToIPAddress(htonl(address)); }

uint32 IPAddressToHostUInt32(const IPAddress& ip) { return ntohl(ip.ipv4_address().s_addr); }

uint32 IPAddressToInt(in_addr address) { return address.s_addr; }

IPAddress UInt128ToIPAddress(const uint128& address) {
  uint8 b[16];
  BigEndian::Store64(b, Uint128High64(address));
  BigEndian::Store64(b + 8, Uint128Low64(address));
  return FromBytes6(b);
}

uint128 IPAddressToUInt128(const IPAddress& ip) {
  const in6_addr a = ip.ipv6_address();
  return uint128(BigEndian::Load64(a.s6_addr), BigEndian::Load64(a.s6_addr + 8));
}

int IPAddressLength(const IPAddress& ip) {
  switch (ip.address_family()) {
    case AF_INET:
      return 32;
    case AF_INET6:
      return 128;
    default:
      IPADDRESS_DFATAL << "IPAddressLength() of object with invalid address family: "
                       << ip.address_family();
      return -1;
  }
}

// ---- Comparison and hashing.

bool IPAddress::operator==(const IPAddress& other) const {
  if (address_family_ != other.address_family_) return false;
  switch (address_family_) {
    case AF_UNSPEC:
      return true;
    case AF_INET:
      return addr_.addr4.s_addr == other.addr_.addr4.s_addr;
    case AF_INET6:
      return memcmp(&addr_.addr6, &other.addr_.addr6, sizeof addr_.addr6) == 0;
    default:
      LOG(FATAL) << "Unknown address family " << address_family_;
      return false;
  }
}

bool IPAddressOrdering::operator()(const IPAddress& a, const IPAddress& b) const {
  if (a.address_family() != b.address_family()) return a.address_family() < b.address_family();
  switch (a.address_family()) {
    case AF_UNSPEC:
      return false;
    case AF_INET:
      return IPAddressToHostUInt32(a) < IPAddressToHostUInt32(b);
    case AF_INET6: {
      const in6_addr x = a.ipv6_address();
      const in6_addr y = b.ipv6_address();
      return memcmp(x.s6_addr, y.s6_addr, 16) < 0;
    }
    default:
      LOG(FATAL) << "Unknown address family " << a.address_family();
      return false;
  }
}

size_t __gnu_cxx::hash<IPAddress>::operator()(const IPAddress& ip) const {
  switch (ip.address_family()) {
    case AF_UNSPEC:
      return 0;
    case AF_INET:
      return Hash32NumWithSeed(ip.ipv4_address().s_addr, AF_INET);
    case AF_INET6: {
      const in6_addr a = ip.ipv6_address();
      uint32 w[4];
      memcpy(w, a.s6_addr, sizeof w);
      return Hash32NumWithSeed(w[0], w[1]) ^ Hash32NumWithSeed(w[2], w[3]);
    }
    default:
      LOG(FATAL) << "Unknown address family " << ip.address_family();
      return 0;
  }
}

// ---- Text.

void IPAddress::ToCharBuf(char* buffer) const {
  switch (address_family_) {
    case AF_INET:
      *FormatIPv4(Bytes(addr_.addr4), buffer) = '\0';
      return;
    case AF_INET6:
      FormatIPv6(Bytes(addr_.addr6), buffer);
      return;
    case AF_UNSPEC:
      IPADDRESS_DFATAL << "Calling ToCharBuf() on an empty IPAddress";
      buffer[0] = '\0';
      return;
    default:
      LOG(FATAL) << "Unknown address family " << address_family_;
  }
}

std::string IPAddress::ToString() const {
  char buffer[INET6_ADDRSTRLEN];
  ToCharBuf(buffer);
  return buffer;
}

std::string IPAddressToURIString(const IPAddress& ip) {
  if (ip.address_family() == AF_INET6) return "[" + ip.ToString() + "]";
  return ip.ToString();
}

std::ostream& operator<<(std::ostream& stream, const IPAddress& address) {
  if (!IsInitializedAddress(address)) return stream << "<uninitialized IPAddress>";
  char buffer[INET6_ADDRSTRLEN];
  address.ToCharBuf(buffer);
  return stream << buffer;
}

bool StringToIPAddress(StringPiece text, IPAddress* out) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  uint8 b[16];
  if (ParseIPv4(begin, end, b)) {
    if (out != nullptr) *out = FromBytes4(b);
    return true;
  }
  if (ParseIPv6(begin, end, b)) {
    if (out != nullptr) *out = FromBytes6(b);
    return true;
  }
  return false;
}

bool StringToIPAddress(const char* text, IPAddress* out) {
  if (text == nullptr) return false;
  return StringToIPAddress(StringPiece(text), out);
}

bool StringToIPAddress(const std::string& text, IPAddress* out) {
  return StringToIPAddress(StringPiece(text), out);
}

IPAddress StringToIPAddressOrDie(const char* text) {
  IPAddress ip;
  const char* str = text;
  CHECK(StringToIPAddress(str, &ip)) << "Invalid IP " << (text == nullptr ? "(null)" : text);
  return ip;
}

IPAddress StringToIPAddressOrDie(const std::string& text) {
  IPAddress ip;
  const std::string& str = text;
  CHECK(StringToIPAddress(str, &ip)) << "Invalid IP " << text;
  return ip;
}

// ---- Packed bytes.

std::string IPAddress::ToPackedString() const {
  switch (address_family_) {
    case AF_INET:
      return std::string(reinterpret_cast<const char*>(&addr_.addr4), 4);
    case AF_INET6:
      return std::string(reinterpret_cast<const char*>(&addr_.addr6), 16);
    case AF_UNSPEC:
      IPADDRESS_DFATAL << "Calling ToPackedString() on an empty IPAddress";
      return std::string();
    default:
      LOG(FATAL) << "Unknown address family " << address_family_;
      return std::string();
  }
}

bool PackedStringToIPAddress(const char* data, size_t length, IPAddress* out) {
  const uint8* b = reinterpret_cast<const uint8*>(data);
  if (length == 4) {
    if (out != nullptr) *out = FromBytes4(b);
    return true;
  }
  if (length == 16) {
    if (out != nullptr) *out = FromBytes6(b);
    return true;
  }
  return false;
}

bool PackedStringToIPAddress(StringPiece packed, IPAddress* out) {
  return PackedStringToIPAddress(packed.data(), static_cast<size_t>(packed.size()), out);
}

IPAddress PackedStringToIPAddressOrDie(StringPiece packed) {
  IPAddress ip;
  const StringPiece str = packed;
  CHECK(PackedStringToIPAddress(str, &ip))
      << "Invalid packed IP address of length " << packed.size();
  return ip;
}

// ---- Hexadecimal and reverse-DNS forms.

bool ColonlessHexToIPv6Address(StringPiece hex, IPAddress* out) {
  if (hex.size() != 32) return false;
  uint8 b[16];
  for (int i = 0; i < 16; ++i) {
    const int high = HexValue(hex[2 * i]);
    const int low = HexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    b[i] = static_cast<uint8>((high << 4) | low);
  }
  if (out != nullptr) *out = FromBytes6(b);
  return true;
}

namespace {
const char kIPv4Suffix[] = ".in-addr.arpa";
const char kIPv6Suffix[] = ".ip6.arpa";
}  // namespace

std::string IPAddressToPTRString(const IPAddress& ip) {
  // The longest name, of an IPv6 address, has 72 characters.
  char buffer[73];
  char* p = buffer;
  switch (ip.address_family()) {
    case AF_INET: {
      const in_addr a = ip.ipv4_address();
      const uint8* b = Bytes(a);
      for (int i = 3; i >= 0; --i) {
        p = FastUInt32ToBufferLeft(b[i], p);
        *p++ = '.';
      }
      memcpy(p, "in-addr.arpa", 12);
      p += 12;
      break;
    }
    case AF_INET6: {
      static const char kHex[] = "0123456789abcdef";
      const in6_addr a = ip.ipv6_address();
      for (int i = 15; i >= 0; --i) {
        *p++ = kHex[a.s6_addr[i] & 0xf];
        *p++ = '.';
        *p++ = kHex[a.s6_addr[i] >> 4];
        *p++ = '.';
      }
      memcpy(p, "ip6.arpa", 8);
      p += 8;
      break;
    }
    case AF_UNSPEC:
      IPADDRESS_DFATAL << "Calling IPAddressToPTRString() on an empty IPAddress";
      return "unspecified.arpa";
    default:
      LOG(FATAL) << "Unknown address family " << ip.address_family();
      return std::string();
  }
  return std::string(buffer, static_cast<size_t>(p - buffer));
}

bool PTRStringToIPAddress(StringPiece name, IPAddress* out) {
  if (name.ends_with(".")) name.remove_suffix(1);
  if (name.ends_with(kIPv4Suffix)) {
    name.remove_suffix(sizeof kIPv4Suffix - 1);
    uint8 b[4];
    if (!ParseIPv4(name.data(), name.data() + name.size(), b)) return false;
    const uint8 reversed[4] = {b[3], b[2], b[1], b[0]};
    if (out != nullptr) *out = FromBytes4(reversed);
    return true;
  }
  if (name.ends_with(kIPv6Suffix)) {
    name.remove_suffix(sizeof kIPv6Suffix - 1);
    if (name.size() != 63) return false;
    char hex[32];
    for (int i = 0; i < 63; ++i) {
      if (i % 2 == 1) {
        if (name[i] != '.') return false;
      } else {
        hex[31 - i / 2] = name[i];
      }
    }
    return ColonlessHexToIPv6Address(StringPiece(hex, 32), out);
  }
  return false;
}

// ---- Any and loopback.

bool IsAnyIPAddress(const IPAddress& ip) {
  switch (ip.address_family()) {
    case AF_INET:
      return ip == IPAddress::Any4();
    case AF_INET6:
      return ip == IPAddress::Any6();
    case AF_UNSPEC:
      IPADDRESS_DFATAL << "Calling IsAnyIPAddress() on an empty IPAddress";
      return false;
    default:
      IPADDRESS_DFATAL << "Calling IsAnyIPAddress() on an IPAddress "
                       << "with unknown address family " << ip.address_family();
      return false;
  }
}

bool IsLoopbackIPAddress(const IPAddress& ip) { return IsLoopback(ip, kAnyLoopback); }

bool IsCanonicalLoopbackIPAddress(const IPAddress& ip) {
  return IsLoopback(ip, kCanonicalLoopback);
}

// ---- IPv4 carried in IPv6.

bool GetCompatIPv4Address(const IPAddress& ip6, IPAddress* out) {
  CHECK_NE(AF_UNSPEC, ip6.address_family());
  if (ip6.address_family() != AF_INET6) return false;
  const in6_addr a = ip6.ipv6_address();
  if (!AllZero(a.s6_addr, 12)) return false;
  const uint32 v4 = BigEndian::Load32(a.s6_addr + 12);
  if (v4 == 0 || v4 == 1) return false;
  if (out != nullptr) *out = FromBytes4(a.s6_addr + 12);
  return true;
}

bool GetMappedIPv4Address(const IPAddress& ip6, IPAddress* out) {
  CHECK_NE(AF_UNSPEC, ip6.address_family());
  if (ip6.address_family() != AF_INET6) return false;
  const in6_addr a = ip6.ipv6_address();
  if (!AllZero(a.s6_addr, 10) || a.s6_addr[10] != 0xff || a.s6_addr[11] != 0xff) return false;
  if (out != nullptr) *out = FromBytes4(a.s6_addr + 12);
  return true;
}

bool Get6to4IPv4Address(const IPAddress& ip6, IPAddress* out) {
  CHECK_NE(AF_UNSPEC, ip6.address_family());
  if (ip6.address_family() != AF_INET6) return false;
  const in6_addr a = ip6.ipv6_address();
  if (a.s6_addr[0] != 0x20 || a.s6_addr[1] != 0x02) return false;
  if (out != nullptr) *out = FromBytes4(a.s6_addr + 2);
  return true;
}

bool GetIsatapIPv4Address(const IPAddress& ip6, IPAddress* out) {
  CHECK_NE(AF_UNSPEC, ip6.address_family());
  if (ip6.address_family() != AF_INET6) return false;
  const in6_addr a = ip6.ipv6_address();
  const uint8* b = a.s6_addr;
  if (IsTeredo(b)) return false;
  // Interface identifiers 0000:5efe to 0300:5efe: the universal/local and
  // group bits may be set, nothing else.
  if (b[10] != 0x5e || b[11] != 0xfe || b[9] != 0 || (b[8] & ~0x03) != 0) return false;
  if (out != nullptr) *out = FromBytes4(b + 12);
  return true;
}

bool GetTeredoInfo(const IPAddress& ip6, IPAddress* server, uint16* flags, uint16* port,
                   IPAddress* client) {
  CHECK_NE(AF_UNSPEC, ip6.address_family());
  if (ip6.address_family() != AF_INET6) return false;
  const in6_addr a = ip6.ipv6_address();
  const uint8* b = a.s6_addr;
  if (!IsTeredo(b)) return false;
  if (server != nullptr) *server = FromBytes4(b + 4);
  if (flags != nullptr) *flags = BigEndian::Load16(b + 8);
  if (port != nullptr) *port = static_cast<uint16>(~BigEndian::Load16(b + 10));
  if (client != nullptr) {
    const uint8 inverted[4] = {static_cast<uint8>(~b[12]), static_cast<uint8>(~b[13]),
                               static_cast<uint8>(~b[14]), static_cast<uint8>(~b[15])};
    *client = FromBytes4(inverted);
  }
  return true;
}

bool GetEmbeddedIPv4ClientAddress(const IPAddress& ip6, IPAddress* out) {
  return GetCompatIPv4Address(ip6, out) || GetMappedIPv4Address(ip6, out) ||
         Get6to4IPv4Address(ip6, out) || GetTeredoInfo(ip6, nullptr, nullptr, nullptr, out);
}

// ---- Family mappings.

IPAddress NormalizeIPAddress(const IPAddress& ip) {
  IPAddress v4;
  if (ip.address_family() == AF_INET6 && GetMappedIPv4Address(ip, &v4)) return v4;
  return ip;
}

IPAddress DualstackIPAddress(const IPAddress& ip) {
  if (ip.address_family() == AF_INET6) return ip;
  CHECK_EQ(AF_INET, ip.address_family());
  uint8 b[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  const in_addr v4 = ip.ipv4_address();
  memcpy(b + 12, &v4, 4);
  return FromBytes6(b);
}

IPAddress GetCoercedIPv4Address(const IPAddress& ip6) {
  if (ip6.address_family() == AF_INET) return ip6;
  CHECK_EQ(AF_INET6, ip6.address_family());
  if (ip6 == IPAddress::Any6()) return IPAddress::Any4();
  if (ip6 == IPAddress::Loopback6()) return IPAddress::Loopback4();
  IPAddress client;
  uint32 h;
  if (GetEmbeddedIPv4ClientAddress(ip6, &client)) {
    const in_addr a = client.ipv4_address();
    h = HashTo32(reinterpret_cast<const char*>(&a), 4);
  } else {
    const in6_addr a = ip6.ipv6_address();
    h = HashTo32(reinterpret_cast<const char*>(a.s6_addr), 8);  // the /64
  }
  uint8 b[4];
  LittleEndian::Store32(b, h);
  b[0] |= 0xe0;  // into 224.0.0.0/3, outside ordinary unicast space
  if (b[0] == 0xff && b[1] == 0xff && b[2] == 0xff && b[3] == 0xff) b[3] = 0xfe;
  return FromBytes4(b);
}

// ---- Random choice.

IPAddress ChooseRandomAddress(const hostent* host) {
  int num = 0;
  while (host->h_addr_list[num] != nullptr) ++num;
  assert(num > 0);
  int index = 0;
  if (num > 1) {
    MutexLock lock(&random_ip_lock);
    index = random_ip_rng.Uniform(num);
    CHECK_GE(index, 0);
    CHECK_LT(index, num);
  }
  const uint8* b = reinterpret_cast<const uint8*>(host->h_addr_list[index]);
  switch (host->h_addrtype) {
    case AF_INET:
      return FromBytes4(b);
    case AF_INET6:
      return FromBytes6(b);
    default:
      LOG(FATAL) << "Unknown address family " << host->h_addrtype;
      return IPAddress();
  }
}

IPAddress ChooseRandomIPAddress(const std::vector<IPAddress>* ipvec) {
  assert(ipvec->size() > 0);
  size_t index = 0;
  if (ipvec->size() > 1) {
    MutexLock lock(&random_ip_lock);
    index = static_cast<size_t>(random_ip_rng.Uniform(static_cast<int32>(ipvec->size())));
    CHECK_LT(index, ipvec->size());
  }
  return (*ipvec)[index];
}

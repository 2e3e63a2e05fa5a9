// Address, socket-address and range texts, reverse-DNS names, 32-digit hex
// and the packed forms. Text parsing agrees with the C library's; whatever
// a parser accepts prints (or packs) to a form that parses to the same
// value; the legacy dotted-quad parser's result prints and parses to itself.
#include <arpa/inet.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/commandlineflags_declare.h"
#include "base/logging.h"
#include "net/util/ipaddress.h"
#include "net/util/oldipaddress.h"
#include "strings/ascii_ctype.h"

DECLARE_int32(minloglevel);

namespace {

void CheckAddressText(const std::string& text) {
  IPAddress ip;
  const bool ok = StringToIPAddress(text, &ip);
  CHECK_EQ(StringToIPAddress(text, nullptr), ok);
  if (text.find('\0') == std::string::npos) {
    // The C library decides what is an address.
    in6_addr theirs;
    int family = AF_INET;
    bool their_ok = inet_pton(AF_INET, text.c_str(), &theirs) == 1;
    if (!their_ok) {
      family = AF_INET6;
      their_ok = inet_pton(AF_INET6, text.c_str(), &theirs) == 1;
    }
    CHECK_EQ(ok, their_ok) << text;
    if (ok) {
      CHECK_EQ(ip.address_family(), family) << text;
      const std::string packed = ip.ToPackedString();
      CHECK(memcmp(packed.data(), &theirs, packed.size()) == 0) << text;
    }
  }
  if (!ok) return;
  char ours[INET6_ADDRSTRLEN];
  ip.ToCharBuf(ours);
  char theirs[INET6_ADDRSTRLEN];
  if (ip.address_family() == AF_INET) {
    const in_addr a = ip.ipv4_address();
    CHECK(inet_ntop(AF_INET, &a, theirs, sizeof theirs) != nullptr);
  } else {
    const in6_addr a = ip.ipv6_address();
    CHECK(inet_ntop(AF_INET6, &a, theirs, sizeof theirs) != nullptr);
  }
  CHECK(strcmp(ours, theirs) == 0) << text << ": " << ours << " vs " << theirs;
  IPAddress again;
  CHECK(StringToIPAddress(ours, &again) && again == ip) << text;
  CHECK(PackedStringToIPAddress(ip.ToPackedString(), &again) && again == ip) << text;
  const std::string ptr = IPAddressToPTRString(ip);
  CHECK(PTRStringToIPAddress(ptr, &again) && again == ip) << ptr;
  CHECK(PTRStringToIPAddress(ptr + ".", &again) && again == ip) << ptr;
}

void CheckReverseName(const std::string& text) {
  IPAddress ip;
  if (PTRStringToIPAddress(text, &ip)) {
    // The canonical name of the address names it too.
    IPAddress again;
    CHECK(PTRStringToIPAddress(IPAddressToPTRString(ip), &again) && again == ip) << text;
  }
  if (ColonlessHexToIPv6Address(text, &ip)) {
    CHECK_EQ(text.size(), 32u);
    const uint128 v = IPAddressToUInt128(ip);
    char hex[33];
    snprintf(hex, sizeof hex, "%016llx%016llx", static_cast<unsigned long long>(Uint128High64(v)),
             static_cast<unsigned long long>(Uint128Low64(v)));
    for (int i = 0; i < 32; ++i) CHECK_EQ(hex[i], ascii_tolower(text[i])) << text;
  }
}

void CheckRangeText(const std::string& text) {
  IPRange range;
  if (StringToIPRange(text, &range)) {
    IPRange again;
    CHECK(StringToIPRange(range.ToString(), &again) && again == range) << text;
    CHECK(PackedStringToIPRange(range.ToPackedString(), &again) && again == range) << text;
    CHECK(StringToIPRangeAndTruncate(text, &again) && again == range) << text;
  }
  if (StringToIPRangeAndTruncate(text, &range)) {
    IPRange again;
    CHECK(StringToIPRange(range.ToString(), &again) && again == range) << text;
    CHECK(IsWithinSubnet(range, range.host())) << text;
  }
}

void CheckPacked(const std::string& bytes) {
  IPAddress ip;
  if (PackedStringToIPAddress(bytes, &ip)) CHECK(ip.ToPackedString() == bytes);
  IPRange range;
  if (PackedStringToIPRange(bytes, &range)) {
    IPRange again;
    CHECK(PackedStringToIPRange(range.ToPackedString(), &again) && again == range);
  }
  SocketAddress address;
  if (PackedStringToSocketAddress(bytes, &address)) {
    CHECK(address.ToPackedString() == bytes);
  }
}

void CheckSocketAddressText(const std::string& text) {
  SocketAddress address;
  if (!StringToSocketAddress(text, &address)) return;
  SocketAddress again;
  CHECK(StringToSocketAddress(address.ToString(), &again) && again == address) << text;
}

void CheckLegacy(const std::string& text, int default_mask) {
  if (text.find('\0') != std::string::npos) return;
  IPPlusMask net;
  if (!net.Parse(text.c_str(), default_mask)) {
    CHECK_EQ(net.ip(), 0u);
    CHECK_EQ(net.mask(), 0);
    return;
  }
  CHECK_LE(net.mask(), 32);
  CHECK_EQ(IPSubnetBucket(net.ip(), net.mask()), net.ip());
  char buffer[19];
  IPPlusMask again;
  CHECK(again.Parse(net.Unparse(buffer), 32)) << text;
  CHECK_EQ(again.ip(), net.ip());
  CHECK_EQ(again.mask(), net.mask());
  IPPlusMask decoded;
  CHECK(decoded.NumericDecode(net.NumericEncode()));
  CHECK_EQ(decoded.ip(), net.ip());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512) return 0;
  FuzzedDataProvider p(data, size);
  const int default_mask = p.ConsumeIntegralInRange(0, 40);
  const std::string text = p.ConsumeRemainingBytesAsString();
  CheckAddressText(text);
  CheckReverseName(text);
  CheckRangeText(text);
  CheckPacked(text);
  CheckSocketAddressText(text);
  CheckLegacy(text, default_mask);
  return 0;
}

// A refused packed range logs an ERROR line per input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FLAGS_minloglevel = 3;
  return 0;
}

#include "net/util/vip_selector/vip_keys.h"

#include <arpa/inet.h>
#include <string.h>
#include <sys/socket.h>

#include <algorithm>

#include "base/int128.h"
#include "base/stringprintf.h"

namespace netutil_vipselector {
namespace {

// The address's four words in host order, high word first, each family in
// the place its key uses: IPv4 in word first4 of words, IPv6 in words
// first6 to first6 + 3. Returns false for another family.
bool StoreAddress(const IPAddress& address, int first4, int first6, uint32* words) {
  switch (address.address_family()) {
    case AF_INET:
      words[first4] = ntohl(address.ipv4_address().s_addr);
      return true;
    case AF_INET6: {
      const in6_addr a = address.ipv6_address();
      for (int i = 0; i < 4; ++i) {
        uint32 word;
        memcpy(&word, a.s6_addr + 4 * i, 4);
        words[first6 + i] = ntohl(word);
      }
      return true;
    }
    default:
      return false;
  }
}

std::string DottedQuad(uint32 host_order) {
  return HostUInt32ToIPAddress(host_order).ToString();
}

IPAddress IPv6FromWords(const uint32* words) {
  return UInt128ToIPAddress(uint128((uint64{words[0]} << 32) | words[1],
                                    (uint64{words[2]} << 32) | words[3]));
}

// The n leading (high) one bits of a word; n in 0 to 32.
uint32 HighBits(int n) { return n <= 0 ? 0 : n >= 32 ? ~uint32{0} : ~uint32{0} << (32 - n); }
// The n trailing (low) one bits of a word; n in 0 to 32.
uint32 LowBits(int n) { return n <= 0 ? 0 : n >= 32 ? ~uint32{0} : ~uint32{0} >> (32 - n); }

}  // namespace

VIPPrefix::VIPPrefix(const IPAddress& address, int length) : words_{}, length_(length + 8) {
  words_[0] = static_cast<uint32>(address.address_family());
  StoreAddress(address, 1, 1, words_);
}

std::string VIPPrefix::ToString() const {
  if (length_ < 8) return "<too short to decide address family>";
  const int family = words_[0] & 0xff;
  const int prefix_length = std::max(length_ - 8, 0);
  uint32 address[4];
  for (int i = 0; i < 4; ++i) address[i] = words_[1 + i] & HighBits(prefix_length - 32 * i);
  switch (family) {
    case AF_INET:
      return StringPrintf("%s/%s", DottedQuad(address[0]).c_str(),
                          DottedQuad(HighBits(prefix_length)).c_str());
    case AF_INET6:
      return StringPrintf("[%s]/%d", IPv6FromWords(address).ToString().c_str(), prefix_length);
    default:
      return "<unknown address family!>";
  }
}

VIPSuffix::VIPSuffix(const IPAddress& address, int length) : words_{}, length_(length + 32) {
  words_[4] = static_cast<uint32>(address.address_family());
  StoreAddress(address, 3, 0, words_);
}

std::string VIPSuffix::ToString() const {
  if (length_ < 8) return "<too short to decide address family>";
  uint32 masked[5];
  for (int w = 4; w >= 0; --w) masked[w] = words_[w] & LowBits(length_ - 32 * (4 - w));
  const int family = masked[4] & 0xff;
  const int suffix_length = std::max(length_ - 32, 0);
  switch (family) {
    case AF_INET:
      return StringPrintf("%s/%s", DottedQuad(masked[3]).c_str(),
                          DottedQuad(LowBits(suffix_length)).c_str());
    case AF_INET6:
      return StringPrintf("%s/pr%d", IPv6FromWords(masked).ToString().c_str(), suffix_length);
    default:
      return "<unknown address family!>";
  }
}

}  // namespace netutil_vipselector

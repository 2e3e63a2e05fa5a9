// The keys of the VIP selector's tries (util/vorl/binary_trie.h). Both
// begin with the address family, so that an IPv4 key never matches an IPv6
// one, and then hold address bits:
//   - VIPPrefix: the family byte, then the leading address bits, first bit
//     first; it keys the trie of prefix groups.
//   - VIPSuffix: the family word from its lowest bit up, then the trailing
//     address bits, last bit first; it keys the tries of VIP suffixes.
//
//   VIPPrefix key(StringToIPAddressOrDie("10.1.0.0"), 16);   // 24 key bits
//   key.ToString();                            // "10.1.0.0/255.255.0.0"
//
// Plain values; no locking of their own.
#ifndef NET_UTIL_VIP_SELECTOR_VIP_KEYS_H_
#define NET_UTIL_VIP_SELECTOR_VIP_KEYS_H_

#include <algorithm>
#include <bit>
#include <string>

#include "base/integral_types.h"
#include "net/util/ipaddress.h"

namespace netutil_vipselector {

class VIPPrefix {
 public:
  VIPPrefix() : words_{}, length_(0) {}
  // The family and the address's words; the key length is length + 8,
  // not checked. Another family keeps only the family and the length.
  VIPPrefix(const IPAddress& address, int length);

  int length() const { return length_; }
  bool IsBitSet(int pos) const {
    const int bit = pos + kFirstBit;
    return (words_[bit / 32] >> (31 - bit % 32)) & 1;
  }
  // The index of the first key bit in which the keys differ, at most
  // end_length; the comparison starts at key bit 0.
  int CommonLength(const VIPPrefix& other, int /*start_length*/, int end_length) const {
    for (int w = 0; w < 5 && 32 * w - kFirstBit < end_length; ++w) {
      uint32 difference = words_[w] ^ other.words_[w];
      if (w == 0) difference &= 0xff;
      if (difference != 0) {
        return std::min(end_length, 32 * w + std::countl_zero(difference) - kFirstBit);
      }
    }
    return end_length;
  }
  void Shorten(int length) { length_ = length; }
  // "10.1.0.0/255.255.0.0" or "[2001:db8::]/32".
  std::string ToString() const;

 private:
  // Key bit 0 is this bit of the 160-bit string of words_, counted from its
  // most significant bit: the family takes the low byte of word 0.
  static constexpr int kFirstBit = 24;

  uint32 words_[5];  // family, then the address in host order, high word first
  int length_;
};

class VIPSuffix {
 public:
  VIPSuffix() : words_{}, length_(0) {}
  // The address's words and the family; the key length is length + 32,
  // not checked. Another family keeps only the family and the length.
  VIPSuffix(const IPAddress& address, int length);

  int length() const { return length_; }
  bool IsBitSet(int pos) const { return (words_[4 - pos / 32] >> (pos % 32)) & 1; }
  // The index of the first key bit in which the keys differ, at most
  // end_length; the comparison starts at key bit 0.
  int CommonLength(const VIPSuffix& other, int /*start_length*/, int end_length) const {
    for (int w = 4; w >= 0 && 32 * (4 - w) < end_length; --w) {
      const uint32 difference = words_[w] ^ other.words_[w];
      if (difference != 0) {
        return std::min(end_length, 32 * (4 - w) + std::countr_zero(difference));
      }
    }
    return end_length;
  }
  void Shorten(int length) { length_ = length; }
  // "0.0.1.5/0.0.255.255" or "::5/pr8".
  std::string ToString() const;

 private:
  uint32 words_[5];  // the address in host order (high word first), then the family
  int length_;
};

}  // namespace netutil_vipselector

#endif  // NET_UTIL_VIP_SELECTOR_VIP_KEYS_H_

// The keys of binary tries over IP prefixes (util/vorl/binary_trie.h):
// IPTriePrefix holds an IPv4 prefix of up to 32 bits, IP6TriePrefix an IPv6
// prefix of up to 128 bits, each as a number whose most significant bit is
// the first bit of the address, with every bit beyond the length zero.
//
//   BinaryTrie<IPTriePrefix, int> trie;
//   trie.Add(IPTriePrefix(StringToIPRangeOrDie("10.0.0.0/8")), 1, &added);
//
// Plain values; no locking of their own.
#ifndef NET_UTIL_IPTRIE_H_
#define NET_UTIL_IPTRIE_H_

#include <algorithm>
#include <string>

#include "base/int128.h"
#include "base/integral_types.h"
#include "base/logging.h"
#include "net/util/ipaddress.h"
#include "util/coding/bits.h"

class IPTriePrefix {
 public:
  IPTriePrefix() : prefix_(0), length_(0) {}
  // The range's network address and length, as they are.
  explicit IPTriePrefix(const IPRange& range);

  int length() const { return length_; }
  uint32 prefix() const { return prefix_; }

  bool IsBitSet(int pos) const {
    CHECK_GE(pos, 0);
    CHECK_LT(pos, 32);
    return (prefix_ & (0x80000000u >> pos)) != 0;
  }

  // The leading bits shared with prefix, at most end_length, which must
  // not exceed either length.
  int CommonLength(const IPTriePrefix& prefix, int /*start_length*/, int end_length) const {
    CHECK_LE(end_length, length());
    CHECK_LE(end_length, prefix.length());
    const uint32 difference = prefix_ ^ prefix.prefix_;
    if (difference == 0) return end_length;
    return std::min(end_length, 31 - Bits::FindMSBSetNonZero(difference));
  }

  // Stores length and the bits of prefix within it.
  void Set(uint32 prefix, int length) {
    CHECK_GE(length, 0);
    length_ = static_cast<uint8>(length);
    const uint32 mask = length_ == 0 ? 0 : ~uint32{0} << (32 - length_);
    prefix_ = prefix & mask;
  }

  void Shorten(int length) {
    CHECK_LE(length, length_);
    Set(prefix_, length);
  }

  IPRange ToIPRange() const;
  // "10.0.0.0/8".
  std::string ToString() const;

 private:
  uint32 prefix_;  // host order: the first address bit is the top bit
  uint8 length_;   // 0 to 32
};

class IP6TriePrefix {
 public:
  IP6TriePrefix() : prefix_(0), length_(0) {}
  explicit IP6TriePrefix(const IPRange& range);

  int length() const { return length_; }
  uint128 prefix() const { return prefix_; }

  bool IsBitSet(int pos) const {
    CHECK_GE(pos, 0);
    CHECK_LT(pos, 128);
    const uint64 half = pos <= 63 ? Uint128High64(prefix_) : Uint128Low64(prefix_);
    return ((half >> (63 - pos % 64)) & 1) != 0;
  }

  int CommonLength(const IP6TriePrefix& prefix, int /*start_length*/, int end_length) const {
    CHECK_LE(end_length, length());
    CHECK_LE(end_length, prefix.length());
    const uint64 high = Uint128High64(prefix_) ^ Uint128High64(prefix.prefix_);
    if (high != 0) return std::min(end_length, 63 - Bits::FindMSBSetNonZero64(high));
    const uint64 low = Uint128Low64(prefix_) ^ Uint128Low64(prefix.prefix_);
    if (low != 0) return std::min(end_length, 127 - Bits::FindMSBSetNonZero64(low));
    return end_length;
  }

  void Set(const uint128& prefix, int length) {
    CHECK_GE(length, 0);
    length_ = static_cast<uint8>(length);
    const uint128 mask = length_ == 0 ? uint128(0) : ~uint128(0) << (128 - length_);
    prefix_ = prefix & mask;
  }

  void Shorten(int length) {
    CHECK_LE(length, length_);
    Set(prefix_, length);
  }

  IPRange ToIPRange() const;
  // "2001:db8::/32".
  std::string ToString() const;

 private:
  uint128 prefix_;  // the first address bit is the top bit of the high half
  uint8 length_;    // 0 to 128
};

#endif  // NET_UTIL_IPTRIE_H_

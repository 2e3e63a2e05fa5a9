// Address lookups and conversions beside the usual alternatives:
//   - IPTable::find_longest over 100k IPv4 prefixes and over 20k IPv6
//     prefixes, against probing one std::unordered_map per stored prefix
//     length from the longest down (libstdc++), with heap allocations per
//     lookup. The IPv4 prefixes are random (every length equally likely),
//     then shaped like a routing table (mostly /24); the IPv6 ones are
//     shaped like assigned space (mostly /32 to /64). Half the probes fall
//     inside stored prefixes, half anywhere;
//   - IPAddress::ToCharBuf of IPv4 addresses against inet_ntop;
//   - StringToIPAddress of IPv4 and IPv6 text against inet_pton.
// Before timing a case, both sides must agree on every input.
#include <arpa/inet.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/allocations.h"
#include "bench/harness.h"
#include "bench/inputs.h"
#include "net/util/ip_table.h"
#include "net/util/ipaddress.h"

namespace {

constexpr size_t kProbes = 1 << 16;

int RandomIPv4Length(bench::Values& values) { return static_cast<int>(values.Next() % 33); }

int RoutingIPv4Length(bench::Values& values) {
  const uint64_t r = values.Next() % 100;
  if (r < 60) return 24;
  if (r < 85) return 16 + static_cast<int>(values.Next() % 8);
  if (r < 95) return 25 + static_cast<int>(values.Next() % 8);
  return 8 + static_cast<int>(values.Next() % 8);
}

int IPv6Length(bench::Values& values) {
  const uint64_t r = values.Next() % 100;
  if (r < 50) return 48;
  if (r < 60) return 32;
  if (r < 80) return 33 + static_cast<int>(values.Next() % 31);
  if (r < 95) return 64;
  return 128;
}

uint32_t Mask32(int length) { return length == 0 ? 0 : ~uint32_t{0} << (32 - length); }

// The baseline: one hash map per prefix length, probed longest first.
class PerLengthMaps4 {
 public:
  void Insert(uint32_t network, int length, int value) { maps_[length].emplace(network, value); }
  void Finish() {
    for (int length = 32; length >= 0; --length) {
      if (!maps_[length].empty()) lengths_.push_back(length);
    }
  }
  const int* FindLongest(uint32_t address) const {
    for (int length : lengths_) {
      const auto it = maps_[length].find(address & Mask32(length));
      if (it != maps_[length].end()) return &it->second;
    }
    return nullptr;
  }

 private:
  std::unordered_map<uint32_t, int> maps_[33];
  std::vector<int> lengths_;
};

struct Key6 {
  uint64_t high, low;
  bool operator==(const Key6& o) const { return high == o.high && low == o.low; }
};

struct Key6Hash {
  size_t operator()(const Key6& k) const {
    return std::hash<uint64_t>()(k.high) * 31 + std::hash<uint64_t>()(k.low);
  }
};

Key6 Masked(const Key6& k, int length) {
  if (length == 0) return {0, 0};
  if (length <= 64) return {k.high & (~uint64_t{0} << (64 - length)), 0};
  if (length == 128) return k;
  return {k.high, k.low & (~uint64_t{0} << (128 - length))};
}

class PerLengthMaps6 {
 public:
  void Insert(const Key6& network, int length, int value) {
    maps_[length].emplace(network, value);
  }
  void Finish() {
    for (int length = 128; length >= 0; --length) {
      if (!maps_[length].empty()) lengths_.push_back(length);
    }
  }
  const int* FindLongest(const Key6& address) const {
    for (int length : lengths_) {
      const auto it = maps_[length].find(Masked(address, length));
      if (it != maps_[length].end()) return &it->second;
    }
    return nullptr;
  }

 private:
  std::unordered_map<Key6, int, Key6Hash> maps_[129];
  std::vector<int> lengths_;
};

// Ends the benchmark when ours and the baseline computed different results:
// a figure is worth nothing then.
void ExpectSame(bool same, const std::string& what) {
  if (same) return;
  fprintf(stderr, "ip_table_bench: ours and the baseline disagree on %s\n", what.c_str());
  exit(1);
}

// The table's lookup of each address beside the maps' lookup of the same
// address in the maps' own key form. Both store each prefix's insertion
// index, so they must find the same one.
template <typename Maps, typename Key>
void CompareFindLongest(const char* name, const IPTable<int>& table,
                        const std::vector<IPAddress>& addresses, const Maps& maps,
                        const std::vector<Key>& keys) {
  for (size_t i = 0; i < kProbes; ++i) {
    const auto ours = table.find_longest(addresses[i]);
    const int* theirs = maps.FindLongest(keys[i]);
    ExpectSame(ours == table.end() ? theirs == nullptr
                                   : theirs != nullptr && *theirs == ours->second,
               "the longest prefix of " + addresses[i].ToString());
  }
  bench::CompareWithAllocations(
      name,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(table.find_longest(addresses[static_cast<size_t>(i) % kProbes]));
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(maps.FindLongest(keys[static_cast<size_t>(i) % kProbes]));
        }
      },
      kProbes);
}

void FindLongestIPv4(const char* name, int (*length_of)(bench::Values&)) {
  bench::Values values(4);
  IPTable<int> table;
  PerLengthMaps4 maps;
  std::vector<std::pair<uint32_t, int>> stored;
  while (table.size() < 100000) {
    const int length = length_of(values);
    const uint32_t network = static_cast<uint32_t>(values.Next()) & Mask32(length);
    if (table.insert(std::make_pair(IPRange(HostUInt32ToIPAddress(network), length),
                                    static_cast<int>(table.size())))
            .second) {
      maps.Insert(network, length, static_cast<int>(stored.size()));
      stored.emplace_back(network, length);
    }
  }
  maps.Finish();
  // Half the probes fall inside stored prefixes, half anywhere.
  std::vector<uint32_t> probes(kProbes);
  for (size_t i = 0; i < kProbes; ++i) {
    const uint32_t r = static_cast<uint32_t>(values.Next());
    if (i % 2 == 0) {
      const auto& [network, length] = stored[values.Next() % stored.size()];
      probes[i] = network | (r & ~Mask32(length));
    } else {
      probes[i] = r;
    }
  }
  std::vector<IPAddress> addresses;
  for (uint32_t p : probes) addresses.push_back(HostUInt32ToIPAddress(p));
  CompareFindLongest(name, table, addresses, maps, probes);
}

void FindLongestIPv6() {
  bench::Values values(6);
  IPTable<int> table;
  PerLengthMaps6 maps;
  std::vector<std::pair<Key6, int>> stored;
  // Inside 2000::/4, with the first 20 bits from a small set, as assigned
  // space is.
  auto random_key = [&values] {
    return Key6{0x2000000000000000ull | ((values.Next() % 64) << 44) |
                    (values.Next() & 0x00000fffffffffffull),
                values.Next()};
  };
  while (table.size() < 20000) {
    const int length = IPv6Length(values);
    const Key6 network = Masked(random_key(), length);
    if (table.insert(std::make_pair(
                         IPRange(UInt128ToIPAddress(uint128(network.high, network.low)), length),
                         static_cast<int>(table.size())))
            .second) {
      maps.Insert(network, length, static_cast<int>(stored.size()));
      stored.emplace_back(network, length);
    }
  }
  maps.Finish();
  std::vector<Key6> probes(kProbes);
  for (size_t i = 0; i < kProbes; ++i) {
    const Key6 r = random_key();
    if (i % 2 == 0) {
      const auto& [network, length] = stored[values.Next() % stored.size()];
      const Key6 host_bits = {~Masked({~uint64_t{0}, ~uint64_t{0}}, length).high,
                              ~Masked({~uint64_t{0}, ~uint64_t{0}}, length).low};
      probes[i] = {network.high | (r.high & host_bits.high), network.low | (r.low & host_bits.low)};
    } else {
      probes[i] = r;
    }
  }
  std::vector<IPAddress> addresses;
  for (const Key6& p : probes) addresses.push_back(UInt128ToIPAddress(uint128(p.high, p.low)));
  CompareFindLongest("IPTable::find_longest IPv6, 20k assigned-shaped", table, addresses, maps,
                     probes);
}

void ToCharBufIPv4() {
  bench::Values values(44);
  std::vector<IPAddress> addresses;
  std::vector<in_addr> raw;
  for (size_t i = 0; i < kProbes; ++i) {
    addresses.push_back(UInt32ToIPAddress(static_cast<uint32_t>(values.Next())));
    raw.push_back(addresses.back().ipv4_address());
  }
  char buffer[INET6_ADDRSTRLEN];
  char theirs[INET6_ADDRSTRLEN];
  for (size_t i = 0; i < kProbes; ++i) {
    addresses[i].ToCharBuf(buffer);
    ExpectSame(inet_ntop(AF_INET, &raw[i], theirs, sizeof theirs) != nullptr &&
                   strcmp(buffer, theirs) == 0,
               std::string("the text of ") + theirs);
  }
  bench::Compare(
      "IPAddress::ToCharBuf IPv4 vs inet_ntop", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          addresses[static_cast<size_t>(i) % kProbes].ToCharBuf(buffer);
          bench::DoNotOptimize(buffer[0]);
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(
              inet_ntop(AF_INET, &raw[static_cast<size_t>(i) % kProbes], buffer, sizeof buffer));
        }
      });
}

void Parse(const char* name, int family) {
  bench::Values values(family);
  std::vector<std::string> texts;
  for (size_t i = 0; i < kProbes; ++i) {
    if (family == AF_INET) {
      texts.push_back(UInt32ToIPAddress(static_cast<uint32_t>(values.Next())).ToString());
    } else {
      texts.push_back(UInt128ToIPAddress(uint128(0x20010db800000000ull |
                                                     (values.Next() & 0xffffffff),
                                                 values.Next() & 0xffff))
                          .ToString());
    }
  }
  for (const std::string& text : texts) {
    IPAddress ours;
    in6_addr theirs;
    bool same = StringToIPAddress(text, &ours) && inet_pton(family, text.c_str(), &theirs) == 1 &&
                ours.address_family() == family;
    if (same) {
      const std::string packed = ours.ToPackedString();
      same = memcmp(packed.data(), &theirs, packed.size()) == 0;
    }
    ExpectSame(same, "the address " + text);
  }
  bench::Compare(
      name, 0,
      [&](int64_t n) {
        IPAddress ip;
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(StringToIPAddress(texts[static_cast<size_t>(i) % kProbes], &ip));
        }
      },
      [&](int64_t n) {
        in6_addr ip;
        for (int64_t i = 0; i < n; ++i) {
          bench::DoNotOptimize(inet_pton(family, texts[static_cast<size_t>(i) % kProbes].c_str(), &ip));
        }
      });
}

}  // namespace

int main() {
  FindLongestIPv4("IPTable::find_longest IPv4, 100k random", &RandomIPv4Length);
  FindLongestIPv4("IPTable::find_longest IPv4, 100k routing-shaped", &RoutingIPv4Length);
  FindLongestIPv6();
  ToCharBufIPv4();
  Parse("StringToIPAddress IPv4 vs inet_pton", AF_INET);
  Parse("StringToIPAddress IPv6 vs inet_pton(AF_INET6)", AF_INET6);
  return 0;
}

// IPTable under a sequence of inserts, erases and lookups drawn from the
// input, against a plain list of the stored ranges: exact and longest
// matches agree with a search of the list, the first value stays, and
// iteration gives every IPv4 range, then every IPv6 range, each family in
// pre-order.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "base/logging.h"
#include "net/util/ip_table.h"
#include "net/util/ipaddress.h"

namespace {

// Addresses from a few bytes in a short run of addresses, so that prefixes
// nest and share glue nodes.
IPAddress DrawAddress(FuzzedDataProvider& p) {
  if (p.ConsumeBool()) {
    return HostUInt32ToIPAddress(0x0a000000u | p.ConsumeIntegral<uint16_t>() << 8 |
                                 p.ConsumeIntegral<uint8_t>());
  }
  return UInt128ToIPAddress(uint128(0x20010db800000000ull | p.ConsumeIntegral<uint16_t>(),
                                    p.ConsumeIntegral<uint64_t>()));
}

IPRange DrawRange(FuzzedDataProvider& p) {
  const IPAddress host = DrawAddress(p);
  return IPRange(host, p.ConsumeIntegralInRange(0, IPAddressLength(host)));
}

// Pre-order: by family, then network bits, a prefix before what it holds.
bool PreOrder(const IPRange& a, const IPRange& b) {
  if (a.host().address_family() != b.host().address_family()) {
    return a.host().address_family() < b.host().address_family();
  }
  const int common = std::min(a.length(), b.length());
  const IPRange ta(a.host(), common), tb(b.host(), common);
  if (!(ta == tb)) return IPRangeOrdering()(ta, tb);
  return a.length() < b.length();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  FuzzedDataProvider p(data, size);
  IPTable<int> table;
  std::vector<std::pair<IPRange, int>> model;
  int step = 0;
  while (p.remaining_bytes() > 0) {
    ++step;
    switch (p.ConsumeIntegralInRange(0, 3)) {
      case 0: {
        const IPRange range = DrawRange(p);
        auto found = std::find_if(model.begin(), model.end(),
                                  [&](const auto& e) { return e.first == range; });
        const auto r = table.insert(std::make_pair(range, step));
        CHECK_EQ(r.second, found == model.end()) << range;
        CHECK(r.first->first == range);
        CHECK_EQ(r.first->second, found == model.end() ? step : found->second);
        if (found == model.end()) model.emplace_back(range, step);
        break;
      }
      case 1: {
        const IPRange range = DrawRange(p);
        auto found = std::find_if(model.begin(), model.end(),
                                  [&](const auto& e) { return e.first == range; });
        CHECK_EQ(table.erase(range), found == model.end() ? 0u : 1u) << range;
        if (found != model.end()) model.erase(found);
        break;
      }
      default: {
        const IPAddress address = DrawAddress(p);
        const std::pair<IPRange, int>* want = nullptr;
        for (const auto& e : model) {
          if (IsWithinSubnet(e.first, address) &&
              (want == nullptr || e.first.length() > want->first.length())) {
            want = &e;
          }
        }
        const auto it = table.find_longest(address);
        if (want == nullptr) {
          CHECK(it == table.end()) << address;
        } else {
          CHECK(it != table.end()) << address;
          CHECK(it->first == want->first) << address;
          CHECK_EQ(it->second, want->second);
        }
        break;
      }
    }
  }
  CHECK_EQ(table.size(), model.size());
  std::sort(model.begin(), model.end(),
            [](const auto& a, const auto& b) { return PreOrder(a.first, b.first); });
  size_t i = 0;
  for (auto it = table.begin(); it != table.end(); ++it, ++i) {
    CHECK_LT(i, model.size());
    CHECK(it->first == model[i].first) << it->first << " vs " << model[i].first;
    CHECK_EQ(it->second, model[i].second);
  }
  CHECK_EQ(i, model.size());
  return 0;
}

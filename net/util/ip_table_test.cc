#include "net/util/ip_table.h"

#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "testing/allocation_counter.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/vorl/map_util.h"

namespace {

IPAddress IP(const char* text) { return StringToIPAddressOrDie(text); }
IPRange R(const char* text) { return StringToIPRangeOrDie(text); }

template <typename It>
std::string Walk(It first, It last) {
  std::string s;
  for (; first != last; ++first) s += (s.empty() ? "" : " ") + first->first.ToString();
  return s;
}

TEST_CASE("an empty table") {
  const IPTable<int> table;
  EXPECT_EQ(table.size(), 0u);
  EXPECT(table.begin() == table.end());
  EXPECT(table.af_begin(AF_INET) == table.af_end(AF_INET));
  EXPECT(table.af_begin(AF_INET6) == table.af_end(AF_INET6));
  EXPECT(table.find_longest(IP("10.0.0.1")) == table.end());
  EXPECT(table.find_longest(IP("::1")) == table.end());
  EXPECT(table.find_longest(IPAddress()) == table.end());
  EXPECT(table.find(R("0.0.0.0/0")) == table.end());
}

TEST_CASE("the default routes match their own family only") {
  IPTable<int> table;
  table.insert(std::make_pair(R("0.0.0.0/0"), 4));
  EXPECT_EQ(table.find_longest(IP("1.2.3.4"))->second, 4);
  EXPECT_EQ(table.find_longest(IP("255.255.255.255"))->second, 4);
  EXPECT(table.find_longest(IP("::1")) == table.end());
  table.insert(std::make_pair(R("::/0"), 6));
  EXPECT_EQ(table.find_longest(IP("::1"))->second, 6);
  EXPECT_EQ(table.find_longest(IP("::ffff:1.2.3.4"))->second, 6);
  EXPECT_EQ(table.find_longest(IP("1.2.3.4"))->second, 4);
}

TEST_CASE("find_longest returns the most specific stored range") {
  IPTable<std::string> table;
  table.insert(std::make_pair(R("10.0.0.0/8"), std::string("eight")));
  table.insert(std::make_pair(R("10.1.2.3/32"), std::string("host")));
  table.insert(std::make_pair(R("10.0.0.0/16"), std::string("sixteen")));
  EXPECT_EQ(table.find_longest(IP("10.1.2.3"))->second, "host");
  EXPECT_EQ(table.find_longest(IP("10.1.2.4"))->second, "eight");
  EXPECT_EQ(table.find_longest(IP("10.0.9.9"))->second, "sixteen");
  // A stored range longer than the argument never contains it.
  EXPECT_EQ(table.find_longest(R("10.0.0.0/12"))->first, R("10.0.0.0/8"));
  EXPECT_EQ(table.find_longest(R("10.0.0.0/16"))->first, R("10.0.0.0/16"));
  EXPECT(table.find_longest(R("0.0.0.0/0")) == table.end());
  EXPECT(table.find_longest(IPRange()) == table.end());
}

TEST_CASE("find matches exactly, never a glue prefix") {
  IPTable<int> table;
  table.insert(std::make_pair(R("10.0.0.0/16"), 1));
  table.insert(std::make_pair(R("10.1.0.0/16"), 2));
  EXPECT(table.find(R("10.0.0.0/15")) == table.end());
  EXPECT_EQ(table.find(R("10.1.0.0/16"))->second, 2);
  const IPTable<int>& read_only = table;
  EXPECT(read_only.find(R("10.0.0.0/16")) != read_only.end());
  EXPECT(table.find(IPRange()) == table.end());
}

TEST_CASE("insert keeps the first value and the count") {
  IPTable<std::string> table;
  auto first = table.insert(std::make_pair(R("10.0.0.0/8"), std::string("A")));
  EXPECT(first.second);
  std::pair<IPRange, std::string> again(R("10.0.0.0/8"), "B");
  auto second = table.insert(std::move(again));
  EXPECT_FALSE(second.second);
  EXPECT(second.first == first.first);
  EXPECT_EQ(second.first->second, "A");
  // The argument of a refused insertion is left untouched.
  EXPECT_EQ(again.second, "B");
  const IPTable<std::string>::value_type copied(R("10.0.0.0/8"), "C");
  EXPECT_FALSE(table.insert(copied).second);
  EXPECT_EQ(table.size(), 1u);
  EXPECT(table.insert(IPTable<std::string>::value_type(R("::/0"), "D")).second);
  EXPECT_EQ(table.size(), 2u);
  // Values can be changed through an iterator.
  table.find(R("::/0"))->second = "E";
  EXPECT_EQ(table.find_longest(IP("::2"))->second, "E");
}

TEST_CASE("a set of ranges through InsertOrDie") {
  IPTable<std::tuple<>> set;
  InsertOrDie(&set, R("192.168.0.0/16"), std::tuple<>());
  InsertOrDie(&set, R("fc00::/7"), std::tuple<>());
  EXPECT(set.find_longest(IP("192.168.1.1")) != set.end());
  EXPECT(set.find_longest(IP("fd00::1")) != set.end());
  EXPECT(set.find_longest(IP("10.0.0.1")) == set.end());
  EXPECT_DEATH(InsertOrDie(&set, R("192.168.0.0/16"), std::tuple<>()),
               "Check failed: InsertIfNotPresent(collection, key, data) "
               "duplicate key: 192.168.0.0/16");
}

TEST_CASE("erase by range returns 1, then 0") {
  IPTable<int> table;
  table.insert(std::make_pair(R("10.0.0.0/8"), 1));
  table.insert(std::make_pair(R("10.1.0.0/16"), 2));
  EXPECT_EQ(table.erase(R("10.0.0.0/8")), 1u);
  EXPECT_EQ(table.erase(R("10.0.0.0/8")), 0u);
  EXPECT_EQ(table.size(), 1u);
  EXPECT(table.find_longest(IP("10.2.1.1")) == table.end());
  EXPECT_EQ(table.find_longest(IP("10.1.1.1"))->second, 2);
  EXPECT_EQ(table.erase(IPRange()), 0u);
}

TEST_CASE("iteration: IPv4 first, then IPv6, each in ascending order") {
  IPTable<int> table;
  for (const char* r : {"192.168.0.0/16", "::1/128", "10.0.0.0/8", "2001:db8::/32"}) {
    table.insert(std::make_pair(R(r), 0));
  }
  EXPECT_EQ(Walk(table.begin(), table.end()),
            "10.0.0.0/8 192.168.0.0/16 ::1/128 2001:db8::/32");
  const IPTable<int>& read_only = table;
  EXPECT_EQ(Walk(read_only.af_begin(AF_INET), read_only.af_end(AF_INET)),
            "10.0.0.0/8 192.168.0.0/16");
  EXPECT_EQ(Walk(read_only.af_begin(AF_INET6), read_only.af_end(AF_INET6)),
            "::1/128 2001:db8::/32");
  IPTable<int>::const_iterator it = table.begin();
  EXPECT_EQ((it++)->first, R("10.0.0.0/8"));
  EXPECT_EQ(it->first, R("192.168.0.0/16"));
  EXPECT((*it).second == 0);
}

TEST_CASE("af_begin(AF_INET) of an IPv6-only table is where IPv6 begins") {
  IPTable<int> table;
  table.insert(std::make_pair(R("2001:db8::/32"), 0));
  EXPECT(table.af_begin(AF_INET) == table.af_end(AF_INET));
  EXPECT(table.af_end(AF_INET) == table.af_begin(AF_INET6));
  EXPECT(table.af_begin(AF_INET6) == table.begin());
  EXPECT(table.af_end(AF_INET6) == table.end());
  EXPECT_DEATH(table.af_begin(AF_UNIX),
               "Check failed: address_family == AF_INET || address_family == AF_INET6 ");
  EXPECT_DEATH(table.af_end(0),
               "Check failed: address_family == AF_INET || address_family == AF_INET6 ");
}

TEST_CASE("clear erases every entry and leaves the table usable") {
  IPTable<std::unique_ptr<int>> table;
  for (int i = 0; i < 100; ++i) {
    table.insert(std::make_pair(IPRange(HostUInt32ToIPAddress(0x0a000000u + (i << 8)), 24),
                                std::make_unique<int>(i)));
    table.insert(std::make_pair(IPRange(UInt128ToIPAddress(uint128(i, 0)), 64),
                                std::make_unique<int>(i)));
  }
  EXPECT_EQ(table.size(), 200u);
  table.clear();
  EXPECT_EQ(table.size(), 0u);
  EXPECT(table.begin() == table.end());
  table.insert(std::make_pair(R("10.0.0.0/8"), std::make_unique<int>(7)));
  EXPECT_EQ(*table.find_longest(IP("10.9.9.9"))->second, 7);
}

TEST_CASE("erasing a range of iterators and single iterators keeps the others valid") {
  IPTable<int> table;
  for (const char* r : {"10.0.0.0/8", "10.1.0.0/16", "10.2.0.0/16", "11.0.0.0/8", "::/0",
                        "::1/128"}) {
    table.insert(std::make_pair(R(r), 0));
  }
  const IPTable<int>::iterator eleven = table.find(R("11.0.0.0/8"));
  table.erase(table.begin(), eleven);
  EXPECT_EQ(Walk(table.begin(), table.end()), "11.0.0.0/8 ::/0 ::1/128");
  EXPECT_EQ(eleven->first, R("11.0.0.0/8"));
  table.erase(table.find(R("::/0")));
  EXPECT_EQ(Walk(table.begin(), table.end()), "11.0.0.0/8 ::1/128");
  EXPECT_EQ(table.size(), 2u);
}

TEST_CASE("misused iterators are fatal") {
  IPTable<int> table;
  IPTable<int> other;
  table.insert(std::make_pair(R("10.0.0.0/8"), 0));
  other.insert(std::make_pair(R("10.0.0.0/8"), 0));
  EXPECT_DEATH(table.erase(table.end()), "Check failed: it.node4_ || it.node6_ end() iterator");
  EXPECT_DEATH(table.erase(other.begin()), "Check failed: it.ip_table_ == this ");
  EXPECT_DEATH(table.erase(other.begin()), "not an iterator of this container");
  EXPECT_DEATH(++table.end(), "Check failed: node4_ || node6_ end() iterator");
  EXPECT_DEATH((void)table.end()->second, "Check failed: node4_ || node6_ end() iterator");
  IPTable<int>::iterator unbound;
  EXPECT_DEATH(++unbound, "Check failed: ip_table_ uninitialized iterator");
  EXPECT_DEATH(table.insert(std::make_pair(IPRange(), 0)), "Unknown address family 0");
}

TEST_CASE("find_longest agrees with a search over every length, without allocating") {
  std::mt19937 rng(106);
  IPTable<int> table;
  std::vector<IPRange> stored;
  for (int i = 0; i < 3000; ++i) {
    IPRange range;
    if (i % 2 == 0) {
      range = IPRange(HostUInt32ToIPAddress(static_cast<uint32>(rng()) & 0x0fffffffu),
                      static_cast<int>(rng() % 33));
    } else {
      range = IPRange(UInt128ToIPAddress(uint128(0x20010db800000000ull | (rng() & 0xffff), rng())),
                      32 + static_cast<int>(rng() % 97));
    }
    if (table.insert(std::make_pair(range, i)).second) stored.push_back(range);
  }
  REQUIRE_EQ(table.size(), stored.size());
  for (int i = 0; i < 20000; ++i) {
    IPAddress probe;
    if (i % 3 == 0) {
      probe = stored[rng() % stored.size()].network_address();
      IPAddressPlusN(probe, static_cast<int>(rng() % 5), &probe);
    } else if (i % 3 == 1) {
      probe = HostUInt32ToIPAddress(static_cast<uint32>(rng()) & 0x0fffffffu);
    } else {
      probe = UInt128ToIPAddress(uint128(0x20010db800000000ull | (rng() & 0xffff), rng()));
    }
    const IPRange* want = nullptr;
    for (int length = IPAddressLength(probe); length >= 0 && want == nullptr; --length) {
      const IPTable<int>::iterator it = table.find(IPRange(probe, length));
      if (it != table.end()) want = &it->first;
    }
    const int64_t allocations = testing::AllocationCount();
    const IPTable<int>::iterator got = table.find_longest(probe);
    REQUIRE_EQ(testing::AllocationCount(), allocations);
    CAPTURE(probe);
    if (want == nullptr) {
      REQUIRE(got == table.end());
    } else {
      REQUIRE(got != table.end());
      REQUIRE_EQ(got->first, *want);
    }
  }
}

}  // namespace

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "net/base/inflight_dns_key.h"
#include "net/base/mx_entry.h"
#include "testing/test.h"

namespace {

using net_base_internal::InflightDNSKey;
using net_base_internal::InflightDNSKeyEqual;

TEST_CASE("In-flight DNS keys are equal only in every field") {
  DNSSearchCallback* const prototype = reinterpret_cast<DNSSearchCallback*>(0x1000);
  const InflightDNSKey key{"host1", 10, nullptr};
  const InflightDNSKey cases[] = {
      {"host1", 10, nullptr},   {"Host1", 10, nullptr}, {"host1", 2, nullptr},
      {"host1", 10, prototype}, {"host1x", 10, nullptr},
  };
  const bool equal[] = {true, false, false, false, false};
  InflightDNSKeyEqual eq;
  for (size_t i = 0; i < std::size(cases); ++i) {
    CAPTURE(i);
    EXPECT_EQ(eq(key, cases[i]), equal[i]);
    EXPECT_EQ(eq(cases[i], key), equal[i]);
  }
  EXPECT(eq({"a", -1, prototype}, {"a", -1, prototype}));
}

TEST_CASE("MX entries order by preference alone") {
  const MXEntry low{5, "z.example"};
  const MXEntry high{10, "a.example"};
  const MXEntry high_too{10, "b.example"};
  MXEntryCompFn less;
  EXPECT(less(&low, &high));
  EXPECT_FALSE(less(&high, &low));
  EXPECT_FALSE(less(&high, &high_too));
  EXPECT_FALSE(less(&high_too, &high));
  std::multiset<const MXEntry*, MXEntryCompFn> records;
  records.insert(&high);
  records.insert(&high_too);
  records.insert(&low);
  std::vector<std::string> order;
  for (const MXEntry* e : records) order.push_back(e->second);
  EXPECT_EQ(order, (std::vector<std::string>{"z.example", "a.example", "b.example"}));
}

}  // namespace

#include "util/os/core/cpu_set.h"

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "net/proto2/public/repeated_field.h"
#include "testing/death.h"
#include "testing/test.h"

namespace util_os_core {
namespace {

cpu_set_t Of(std::initializer_list<int> cpus) {
  cpu_set_t set = CpuSetMakeEmpty();
  for (int cpu : cpus) CpuSetInsert(cpu, &set);
  return set;
}

TEST_CASE("CPU sets print as hexadecimal numbers without leading zeros") {
  struct Case {
    cpu_set_t set;
    const char* text;
  } cases[] = {
      {Of({}), "0x0"},          {Of({0}), "0x1"},
      {Of({0, 1, 2, 3}), "0xf"}, {Of({4}), "0x10"},
      {Of({0, 1, 2, 3, 4, 5, 6, 7}), "0xff"},
      {Of({8}), "0x100"},       {Of({0, 63, 64}), "0x18000000000000001"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    EXPECT_EQ(CpuSetToHexString(&c.set), c.text);
    EXPECT_EQ(CpuSetToHexString(&c.set, false), c.text + 2);
    std::ostringstream os;
    os << c.set;
    EXPECT_EQ(os.str(), c.text);
  }
  const std::string all = CpuSetToHexString(&cpu_set_all, false);
  EXPECT_EQ(all, std::string(256, 'f'));
  const cpu_set_t top = Of({1023});
  EXPECT_EQ(CpuSetToHexString(&top, false), "8" + std::string(255, '0'));
}

TEST_CASE("hexadecimal text parses back, and failures leave the set") {
  struct Case {
    std::string text;
    bool ok;
    cpu_set_t expected;
  } cases[] = {
      {"0", true, Of({})},          {"0x0", true, Of({})},
      {"0X1F", true, Of({0, 1, 2, 3, 4})},
      {"0003", true, Of({0, 1})},   {"aB", true, Of({0, 1, 3, 5, 7})},
      {"", false, {}},              {"0x", false, {}},
      {"1,2", false, {}},           {" 1", false, {}},
      {"0x0x1", false, {}},         {"12\n", false, {}},
  };
  for (const Case& c : cases) {
    CAPTURE(c.text);
    cpu_set_t set = Of({9});
    EXPECT_EQ(HexStringToCpuSet(c.text, &set), c.ok);
    EXPECT(CpuSetTestEqual(set, c.ok ? c.expected : Of({9})));
  }
  cpu_set_t all;
  REQUIRE(HexStringToCpuSet(std::string(300, 'f'), &all));
  EXPECT(CpuSetTestEqual(all, cpu_set_all));
  EXPECT_EQ(CpuSetCountCpus(&all), 1024);

  const cpu_set_t samples[] = {Of({}), Of({5}), Of({0, 64, 700, 1023}),
                               cpu_set_all};
  for (const cpu_set_t& s : samples) {
    EXPECT(CpuSetTestEqual(HexStringToCpuSet(CpuSetToHexString(&s)), s));
    EXPECT(CpuSetTestEqual(HexStringToCpuSet(CpuSetToHexString(&s, false)), s));
  }
  EXPECT_DEATH(HexStringToCpuSet("zz"), "Cannot parse hex string: zz");
}

TEST_CASE("set algebra, counting and comparison") {
  const cpu_set_t a = Of({0, 1, 2}), b = Of({1, 5});
  cpu_set_t result, removed;
  CpuSetClearSubset(&a, &b, &result, &removed);
  EXPECT(CpuSetTestEqual(result, Of({0, 2})));
  EXPECT(CpuSetTestEqual(removed, Of({1})));
  CpuSetClearSubset(&a, &b, &result);
  EXPECT(CpuSetTestEqual(result, Of({0, 2})));

  cpu_set_t r = a;
  EXPECT(CpuSetTestEqual(*CpuSetAnd(&r, &r, &b), Of({1})));
  EXPECT(CpuSetTestEqual(*CpuSetOr(&r, &a, &b), Of({0, 1, 2, 5})));
  EXPECT(CpuSetTestEqual(*CpuSetXor(&r, &a, &b), Of({0, 2, 5})));
  EXPECT_EQ(CpuSetCountCpus(&r), 3);
  EXPECT(CpuSetTestEmpty(CpuSetMakeEmpty()));
  EXPECT_FALSE(CpuSetTestEmpty(&a));
  EXPECT(CpuSetContains(2, a));
  EXPECT_FALSE(CpuSetContains(3, &a));

  struct Case {
    cpu_set_t left, right;
    int expected;
  } cases[] = {{Of({1}), Of({0}), 1}, {Of({0, 1}), Of({2}), -1},
               {Of({7, 9}), Of({7, 9}), 0}, {Of({1000}), Of({999, 998}), 1}};
  for (const Case& c : cases) {
    CAPTURE(c.expected);
    EXPECT_EQ(CpuSetCompare(&c.left, &c.right), c.expected);
  }
  std::set<cpu_set_t, CpuSetLessThan> ordered = {Of({2}), Of({0}), Of({0, 1}),
                                                 Of({0})};
  EXPECT_EQ(ordered.size(), 3u);
  EXPECT_EQ(CpuSetToHexString(&*ordered.begin()), "0x1");

  EXPECT(CpuSetTestEqual(UInt64ToCpuSet((uint64{1} << 63) | 1), Of({0, 63})));
  EXPECT(CpuSetTestEmpty(UInt64ToCpuSet(0)));
}

TEST_CASE("the word form holds 64 CPUs a word, up to the highest set word") {
  proto2::RepeatedField<unsigned long long> words;
  words.Add(99);
  CpuSetToProto2(CpuSetMakeEmpty(), &words);
  EXPECT_EQ(words.size(), 0);
  EXPECT(CpuSetTestEmpty(Proto2ToCpuSet(words)));

  const cpu_set_t set = Of({0, 63, 200});
  CpuSetToProto2(set, &words);
  REQUIRE_EQ(words.size(), 4);
  EXPECT_EQ(words.Get(0), (1ull << 63) | 1);
  EXPECT_EQ(words.Get(1), 0u);
  EXPECT_EQ(words.Get(3), 1ull << (200 - 192));
  EXPECT(CpuSetTestEqual(Proto2ToCpuSet(words), set));
  CpuSetToProto2(cpu_set_all, &words);
  EXPECT_EQ(words.size(), 16);
  EXPECT(CpuSetTestEqual(Proto2ToCpuSet(words), cpu_set_all));

  for (int i = 0; i < 16; ++i) words.Add(0);
  words.Add(1);  // a seventeenth word names CPU 1024
  EXPECT_DEATH(Proto2ToCpuSet(words), "cpu_id is too large");
}

TEST_CASE("CPU numbers outside the mask stop the process") {
  cpu_set_t set = CpuSetMakeEmpty();
  EXPECT_DEATH(CpuSetInsert(1024, &set), "cpu_id is too large");
  EXPECT_DEATH(CpuSetInsert(-1, &set), "cpu_id is negative");
  EXPECT_DEATH(CpuSetContains(1024, set), "cpu_id is too large");
}

}  // namespace
}  // namespace util_os_core

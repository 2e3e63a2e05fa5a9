#include "util/vorl/small_map.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "testing/allocation_counter.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/vorl/map_util.h"

namespace {

using HashSmall = small_map<std::unordered_map<int, std::string>, 4>;
using OrderedSmall = small_map<std::map<long long, int*>, 4>;

std::vector<int> Keys(const HashSmall& m) {
  std::vector<int> out;
  for (HashSmall::const_iterator it = m.begin(); it != m.end(); ++it) out.push_back(it->first);
  return out;
}

TEST_CASE("a new small_map is empty and in array mode") {
  HashSmall m;
  EXPECT(m.empty());
  EXPECT_EQ(m.size(), 0);
  EXPECT(m.begin() == m.end());
  EXPECT_FALSE(m.using_full_map());
}

TEST_CASE("the array holds four keys without allocating; the fifth distinct key converts") {
  HashSmall m;
  std::string values[5] = {"a", "b", "c", "d", "e"};
  const int64_t before = testing::AllocationCount();
  for (int k = 0; k < 4; ++k) {
    auto [it, inserted] = m.insert(std::make_pair(k, std::move(values[k])));
    EXPECT(inserted);
    EXPECT_EQ(it->first, k);
  }
  const int64_t after = testing::AllocationCount();
  EXPECT_EQ(after, before);
  EXPECT_FALSE(m.using_full_map());
  EXPECT_EQ(Keys(m), (std::vector<int>{0, 1, 2, 3}));

  // An existing key keeps its value, in either mode.
  EXPECT_FALSE(m.insert(std::make_pair(2, std::string("x"))).second);
  EXPECT_EQ(m.find(2)->second, "c");
  EXPECT_FALSE(m.using_full_map());

  EXPECT(m.insert(std::make_pair(4, std::move(values[4]))).second);
  EXPECT(m.using_full_map());
  EXPECT_EQ(m.size(), 5);
  EXPECT_EQ(m.map()->size(), 5u);
  EXPECT_FALSE(m.insert(std::make_pair(0, std::string("x"))).second);
  EXPECT_EQ(m[0], "a");
  EXPECT_EQ(m.count(4), 1u);
  EXPECT_EQ(m.count(9), 0u);
}

TEST_CASE("operator[] inserts value-initialised values and converts a full array") {
  OrderedSmall m;
  for (long long k = 0; k < 4; ++k) EXPECT(m[k] == nullptr);
  EXPECT_EQ(m.size(), 4);
  EXPECT_FALSE(m.using_full_map());
  int x = 0;
  m[2] = &x;
  EXPECT_EQ(m.find(2)->second, &x);
  m[10] = &x;
  EXPECT(m.using_full_map());
  EXPECT_EQ(m.size(), 5);
  EXPECT_EQ(m[2], &x);
}

TEST_CASE("erasing from the array moves the last entry into the hole") {
  HashSmall m;
  m[1] = "one";
  m[2] = "two";
  m[3] = "three";
  m.erase(m.find(1));
  EXPECT_EQ(m.size(), 2);
  EXPECT_EQ(Keys(m), (std::vector<int>{3, 2}));
  EXPECT_EQ(m.find(3)->second, "three");
  m.erase(m.find(2));  // the last slot: nothing moves
  EXPECT_EQ(Keys(m), (std::vector<int>{3}));
  EXPECT(m.find(2) == m.end());
}

TEST_CASE("only clear returns a converted map to the array") {
  HashSmall m;
  for (int k = 0; k < 6; ++k) m[k] = "v";
  REQUIRE(m.using_full_map());
  while (!m.empty()) m.erase(m.begin());
  EXPECT(m.using_full_map());
  m.clear();
  EXPECT_FALSE(m.using_full_map());
  m[7] = "seven";
  EXPECT_EQ(&*m.begin(), &*m.find(7));
  EXPECT_EQ(Keys(m), (std::vector<int>{7}));
}

TEST_CASE("array-mode equality of an ordered map is neither-less-than") {
  // Keys equal under the comparison but not under ==.
  struct ByLength {
    bool operator()(const std::string& a, const std::string& b) const {
      return a.size() < b.size();
    }
  };
  small_map<std::map<std::string, int, ByLength>, 4> m;
  m["ab"] = 1;
  EXPECT_FALSE(m.insert(std::make_pair(std::string("xy"), 2)).second);
  EXPECT_EQ(m["cd"], 1);
  EXPECT_EQ(m.size(), 1);
  EXPECT_EQ(m.count("abc"), 0u);
}

TEST_CASE("copies keep the mode, the entries and their slots") {
  HashSmall small;
  small[5] = "five";
  small[6] = "six";
  small.erase(small.find(5));
  small[7] = "seven";
  const HashSmall small_copy(small);
  EXPECT_FALSE(small_copy.using_full_map());
  EXPECT_EQ(Keys(small_copy), Keys(small));

  HashSmall big;
  for (int k = 0; k < 8; ++k) big[k] = std::to_string(k);
  const HashSmall big_copy(big);
  EXPECT(big_copy.using_full_map());
  EXPECT_EQ(*big_copy.map(), *big.map());
}

TEST_CASE("map() on an array-mode map fails its assertion") {
  EXPECT_DEATH(
      {
        HashSmall m;
        m.map();
      },
      "util/vorl/small_map");
  EXPECT_DEATH(
      {
        HashSmall m;
        m.map();
      },
      ": using_full_map()");
}

TEST_CASE("an inline erase fills the hole with the last entry; the others keep their slots") {
  HashSmall m;
  for (int k : {1, 2, 3, 4}) m[k] = "v";  // A, B, C, D
  m.erase(m.find(2));
  EXPECT_EQ(Keys(m), (std::vector<int>{1, 4, 3}));
  EXPECT_FALSE(m.using_full_map());
}

TEST_CASE("an empty map's find is end() and begin() is end() in both modes") {
  HashSmall m;
  EXPECT(m.find(1) == m.end());
  m[1] = "x";
  m.erase(m.begin());
  EXPECT(m.begin() == m.end());
  for (int k = 0; k < 5; ++k) m[k] = "v";
  while (!m.empty()) m.erase(m.begin());
  EXPECT(m.using_full_map());
  EXPECT(m.begin() == m.end());
  EXPECT(m.find(1) == m.end());
}

TEST_CASE("operator[] on a present key of a full array does not convert") {
  HashSmall m;
  for (int k = 0; k < 4; ++k) m[k] = std::to_string(k);
  EXPECT_EQ(m[3], "3");
  EXPECT_EQ(m[0], "0");
  EXPECT_FALSE(m.using_full_map());
  EXPECT_EQ(m[4], "");
  EXPECT(m.using_full_map());
}

TEST_CASE("a full-mode copy of a map with one entry stays in full mode") {
  HashSmall m;
  for (int k = 0; k < 5; ++k) m[k] = "v";
  for (int k = 1; k < 5; ++k) m.erase(m.find(k));
  const HashSmall copy(m);
  EXPECT(copy.using_full_map());
  EXPECT_EQ(copy.size(), 1);
}

TEST_CASE("EraseKeyReturnValuePtr on a small_map hands the pointer over once") {
  small_map<std::unordered_map<unsigned, int*>, 8> m;
  int x = 0;
  m[7] = &x;
  EXPECT_EQ(EraseKeyReturnValuePtr(&m, 7u), &x);
  EXPECT(EraseKeyReturnValuePtr(&m, 7u) == nullptr);
  EXPECT(m.empty());
}

}  // namespace

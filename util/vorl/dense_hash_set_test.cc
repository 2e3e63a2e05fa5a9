#include "util/vorl/dense_hash_set.h"

#include <stddef.h>

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/integral_types.h"
#include "testing/test.h"
#include "util/vorl/hashtable_test_util.h"

namespace {

typedef DenseHashtableTestPeer Peer;
typedef dense_hash_set<std::string, std::hash<std::string>, std::equal_to<std::string>>
    StringSet;

StringSet MakeStringSet(int n) {
  StringSet set;
  set.set_empty_key("");
  set.set_deleted_key("<deleted>");
  for (int i = 0; i < n; ++i) set.insert("value " + std::to_string(i));
  return set;
}

TEST_CASE("a dense_hash_set's values cannot change in place") {
  static_assert(std::is_same_v<StringSet::iterator, StringSet::const_iterator>);
  static_assert(std::is_const_v<std::remove_reference_t<decltype(*StringSet().begin())>>);
  static_assert(std::is_same_v<decltype(StringSet().insert(std::string()).first),
                               StringSet::const_iterator>);
  StringSet set = MakeStringSet(3);
  std::vector<std::string> seen(set.begin(), set.end());
  EXPECT_EQ(seen.size(), 3u);
}

TEST_CASE("constructing a set from a temporary copies it") {
  StringSet source = MakeStringSet(40);
  source.erase("value 3");
  StringSet moved(std::move(source));
  EXPECT_EQ(moved.size(), 39u);
  EXPECT_EQ(source.size(), 39u);
  EXPECT_EQ(moved.count("value 7"), 1u);
  EXPECT_EQ(source.count("value 7"), 1u);
  EXPECT_EQ(moved.bucket_count(), 64u);
  StringSet assigned;
  assigned.set_empty_key("");
  assigned = moved;
  EXPECT_EQ(assigned.size(), 39u);
  EXPECT_EQ(assigned.count("value 3"), 0u);
}

TEST_CASE("insert copies or moves and reports a present value") {
  StringSet set = MakeStringSet(0);
  std::string text(100, 'x');
  EXPECT(set.insert(text).second);
  EXPECT_EQ(text.size(), 100u);
  std::string other(100, 'y');
  const auto r = set.insert(std::move(other));
  EXPECT(r.second);
  EXPECT_EQ(*r.first, std::string(100, 'y'));
  const auto again = set.insert(std::string(100, 'x'));
  EXPECT_FALSE(again.second);
  EXPECT(again.first == set.find(text));
  EXPECT_EQ(set.size(), 2u);
}

TEST_CASE("erasing through an iterator and by value") {
  StringSet set = MakeStringSet(5);
  set.erase(set.find("value 1"));
  EXPECT_EQ(set.erase("value 2"), 1u);
  EXPECT_EQ(set.erase("value 2"), 0u);
  set.erase(set.end());
  EXPECT_EQ(set.size(), 3u);
  std::vector<std::string> left(set.begin(), set.end());
  EXPECT_EQ(left.size(), 3u);
}

TEST_CASE("clear_no_resize empties the set and keeps its buckets and keys") {
  StringSet set = MakeStringSet(200);
  const size_t buckets = set.bucket_count();
  set.clear_no_resize();
  EXPECT(set.empty());
  EXPECT_EQ(set.bucket_count(), buckets);
  EXPECT(set.begin() == set.end());
  set.insert("again");
  EXPECT_EQ(set.erase("again"), 1u);
}

}  // namespace

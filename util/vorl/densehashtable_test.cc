#include "util/vorl/densehashtable.h"

#include <stddef.h>

#include <limits>
#include <functional>
#include <string>
#include <vector>

#include "base/integral_types.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/vorl/dense_hash_map.h"
#include "util/vorl/dense_hash_set.h"
#include "util/vorl/hashtable_test_util.h"

namespace {

typedef DenseHashtableTestPeer Peer;

// An identity-hashed map of 8 buckets holding keys whose first bucket is 5:
// they settle along the probe path 5, 6, 0, 3, 7, leaving room for one more
// insertion before the table must grow.
class EightBuckets {
 public:
  EightBuckets() : map(5) {
    SetIdMapKeys(&map);
    for (uint64 k : keys) map[k] = static_cast<int>(k);
  }

  size_t bucket_of(uint64 k) const { return Peer::bucket_of(map, map.find(k)); }
  std::pair<size_t, size_t> position(uint64 k) const {
    const auto& t = Peer::table(map);
    return t.find_position_using_hash(t.hash(k), k);
  }

  static constexpr size_t kIllegal = IdMap::size_type(-1);
  static constexpr uint64 keys[] = {5, 13, 21, 29, 37};
  IdMap map;
};

TEST_CASE_FIXTURE(EightBuckets, "dense_hashtable probes triangular offsets from the hash's bucket") {
  REQUIRE_EQ(map.bucket_count(), 8u);
  const size_t expected[] = {5, 6, 0, 3, 7};
  for (size_t i = 0; i < 5; ++i) {
    CAPTURE(keys[i]);
    EXPECT_EQ(bucket_of(keys[i]), expected[i]);
  }
  EXPECT_EQ(position(53), std::make_pair(kIllegal, size_t{4}));
  // Iteration walks the buckets in order.
  std::vector<uint64> order;
  for (auto it = map.begin(); it != map.end(); ++it) order.push_back(it->first);
  EXPECT_EQ(order, (std::vector<uint64>{21, 29, 5, 13, 37}));
}

TEST_CASE("a full probe path visits every bucket once") {
  IdMap map(5);
  SetIdMapKeys(&map);
  map.set_resizing_parameters(0.0f, 1.0f);  // lets all 8 buckets fill
  const size_t expected[] = {5, 6, 0, 3, 7, 4, 2, 1};
  for (uint64 i = 0; i < 8; ++i) map[5 + 8 * i] = 1;
  REQUIRE_EQ(map.bucket_count(), 8u);
  for (uint64 i = 0; i < 8; ++i) {
    CAPTURE(i);
    EXPECT_EQ(Peer::bucket_of(map, map.find(5 + 8 * i)), expected[i]);
  }
  ExpectDenseAssertionStop(
      [&] { map.find(69); }, 1290,
      "num_probes < bucket_count() && \"Hashtable is full: an error in "
      "key_equal<> or hash<>\"");
}

TEST_CASE_FIXTURE(EightBuckets, "the insertion probe offers the first deleted bucket on the key's path") {
  map.erase(13);  // bucket 6
  map.erase(29);  // bucket 3
  // Absent, two deleted buckets on the path: the first of them.
  EXPECT_EQ(position(53), std::make_pair(kIllegal, size_t{6}));
  // The erased key itself: its own bucket, the first deleted on its path.
  EXPECT_EQ(position(13), std::make_pair(kIllegal, size_t{6}));
  // Present beyond a deleted bucket: found.
  EXPECT_EQ(position(21), std::make_pair(size_t{0}, kIllegal));
  EXPECT(map.find(37) != map.end());
  // Absent with no deleted bucket on the path: the empty bucket ending it.
  EXPECT_EQ(position(2), std::make_pair(kIllegal, size_t{2}));

  EXPECT(map.find(13) == map.end());
  EXPECT_EQ(map.count(13), 0u);
  EXPECT_EQ(Peer::num_deleted(map), 2u);
  EXPECT_EQ(Peer::num_elements(map), 5u);

  // An insertion reuses the first deleted bucket: num_deleted drops, the
  // occupied count stays.
  map[53] = 53;
  EXPECT_EQ(map.bucket_count(), 8u);
  EXPECT_EQ(bucket_of(53), 6u);
  EXPECT_EQ(Peer::num_deleted(map), 1u);
  EXPECT_EQ(Peer::num_elements(map), 5u);
  EXPECT_EQ(map.size(), 4u);
}

TEST_CASE("a table without its empty key finds nothing and only records resizes") {
  IdMap map;
  EXPECT_EQ(map.size(), 0u);
  EXPECT(map.empty());
  EXPECT_EQ(map.bucket_count(), 32u);
  EXPECT_FALSE(Peer::table(map).initialized());
  EXPECT(map.find(7) == map.end());
  EXPECT_EQ(map.count(7), 0u);
  map.set_deleted_key(~uint64{0});
  EXPECT_EQ(map.erase(7), 0u);

  map.resize(1000);
  EXPECT_EQ(map.bucket_count(), 2048u);
  EXPECT_FALSE(Peer::has_bucket_array(map));
  EXPECT_EQ(Peer::num_ht_copies(map), 0u);
  // The thresholds stay those of the first count until a real rebuild.
  EXPECT_EQ(Peer::enlarge_threshold(map), 25u);

  map.set_empty_key(0);
  EXPECT_EQ(map.bucket_count(), 2048u);
  EXPECT(Peer::table(map).initialized());
  // Past the stale threshold each insertion finds the array big enough
  // and rebuilds nothing.
  for (uint64 k = 1; k <= 30; ++k) map[k] = 1;
  EXPECT_EQ(map.bucket_count(), 2048u);
  EXPECT_EQ(Peer::num_ht_copies(map), 0u);
  EXPECT_EQ(Peer::enlarge_threshold(map), 25u);
}

TEST_CASE("dense_hashtable grows at its enlarge threshold") {
  IdMap map;
  SetIdMapKeys(&map);
  for (uint64 k = 1; k <= 25; ++k) map[k] = 1;
  EXPECT_EQ(map.bucket_count(), 32u);
  EXPECT_EQ(Peer::num_ht_copies(map), 0u);
  map[26] = 1;
  EXPECT_EQ(map.bucket_count(), 64u);
  EXPECT_EQ(Peer::num_ht_copies(map), 1u);
  for (uint64 k = 27; k <= 51; ++k) map.insert(IdMap::value_type(k, 1));
  EXPECT_EQ(map.bucket_count(), 64u);
  map.insert(IdMap::value_type(52, 1));
  EXPECT_EQ(map.bucket_count(), 128u);
  for (uint64 k = 1; k <= 52; ++k) EXPECT_EQ(map.count(k), 1u);
}

TEST_CASE("deleted buckets make the table rebuild at its size or at twice it") {
  struct Case {
    uint64 erased;
    size_t buckets_after;
  };
  // 25 occupied buckets of 32; the live entries after the insertion decide
  // against the shrink threshold of 64 buckets, 20.
  const Case cases[] = {{5, 64}, {6, 64}, {7, 32}};
  for (const Case& c : cases) {
    CAPTURE(c.erased);
    IdMap map;
    SetIdMapKeys(&map);
    for (uint64 k = 1; k <= 25; ++k) map[k] = 1;
    for (uint64 k = 1; k <= c.erased; ++k) map.erase(k);
    EXPECT_EQ(Peer::num_elements(map), 25u);
    const uint32 copies = Peer::num_ht_copies(map);
    map[100] = 1;
    EXPECT_EQ(map.bucket_count(), c.buckets_after);
    EXPECT_EQ(Peer::num_deleted(map), 0u);
    EXPECT_EQ(Peer::num_elements(map), 26 - c.erased);
    EXPECT_EQ(Peer::num_ht_copies(map), copies + 1);
    for (uint64 k = c.erased + 1; k <= 25; ++k) EXPECT_EQ(map.count(k), 1u);
  }
}

TEST_CASE("a shrink made due by erasure waits for the next insertion") {
  struct Case {
    size_t expected;  // sizes the map
    size_t buckets;
    uint64 live;      // entries left after one erasure
    size_t buckets_after;
  };
  const Case cases[] = {
      {500, 1024, 300, 512}, {500, 1024, 327, 1024}, {500, 1024, 10, 32},
      {60, 128, 20, 32},     {30, 64, 19, 32},       {30, 64, 20, 64},
      {0, 32, 0, 32},
  };
  for (const Case& c : cases) {
    CAPTURE(c.buckets);
    CAPTURE(c.live);
    IdMap map(c.expected);
    SetIdMapKeys(&map);
    REQUIRE_EQ(map.bucket_count(), c.buckets);
    for (uint64 k = 1; k <= c.live + 1; ++k) map[k] = 1;
    map.erase(1);
    EXPECT_EQ(map.bucket_count(), c.buckets);
    EXPECT(Peer::consider_shrink(map));
    map[100000] = 1;
    EXPECT_EQ(map.bucket_count(), c.buckets_after);
    EXPECT_FALSE(Peer::consider_shrink(map));
    EXPECT_EQ(map.size(), c.live + 1);
  }
}

TEST_CASE("find_or_insert sizes the table only on a miss") {
  IdMap map(500);
  SetIdMapKeys(&map);
  for (uint64 k = 1; k <= 11; ++k) map[k] = 1;
  map.erase(1);
  map[5] = 7;
  EXPECT_EQ(map.bucket_count(), 1024u);
  EXPECT(Peer::consider_shrink(map));
  // insert runs the size check even for a present key.
  EXPECT_FALSE(map.insert(IdMap::value_type(5, 9)).second);
  EXPECT_EQ(map.bucket_count(), 32u);
  EXPECT_EQ(map[5], 7);
}

TEST_CASE("resize grows for the requested count and shrinks on 0") {
  IdMap map;
  SetIdMapKeys(&map);
  map.resize(100);
  EXPECT_EQ(map.bucket_count(), 128u);
  for (uint64 k = 1; k <= 10; ++k) map[k] = 1;
  // A request at or below the occupied count changes nothing.
  map.resize(5);
  EXPECT_EQ(map.bucket_count(), 128u);
  map.resize(0);
  EXPECT_EQ(map.bucket_count(), 32u);
  EXPECT_EQ(map.size(), 10u);
}

TEST_CASE("a range insert sizes the table once for the whole run") {
  typedef dense_hash_set<std::string, std::hash<std::string>,
                         std::equal_to<std::string>>
      StringSet;
  SUBCASE("30 distinct values") {
    StringSet set;
    set.set_empty_key("");
    std::vector<std::string> values;
    for (int i = 0; i < 30; ++i) values.push_back("v" + std::to_string(i));
    set.insert(values.begin(), values.end());
    EXPECT_EQ(set.bucket_count(), 64u);
    EXPECT_EQ(set.size(), 30u);
    EXPECT_EQ(Peer::num_ht_copies(set), 1u);
  }
  SUBCASE("30 copies of one value count as new") {
    StringSet set;
    set.set_empty_key("");
    const std::vector<std::string> values(30, "same");
    set.insert(values.begin(), values.end());
    EXPECT_EQ(set.bucket_count(), 64u);
    EXPECT_EQ(set.size(), 1u);
  }
}

TEST_CASE("erasure marks the bucket and counts it deleted") {
  IdMap map;
  map.set_empty_key(0);
  map[1] = 1;
  map[2] = 2;
  // An absent key needs no deleted key.
  EXPECT_EQ(map.erase(3), 0u);
  map.set_deleted_key(~uint64{0});
  EXPECT_EQ(map.erase(1), 1u);
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(Peer::num_elements(map), 2u);
  EXPECT_EQ(Peer::num_deleted(map), 1u);
  EXPECT_EQ(map.erase(1), 0u);
  EXPECT_EQ(Peer::num_deleted(map), 1u);

  map.erase(map.end());
  EXPECT_EQ(map.size(), 1u);
  IdMap::iterator it = map.find(2);
  map.erase(it);
  map.erase(it);
  EXPECT_EQ(Peer::num_deleted(map), 2u);
  EXPECT(map.empty());
  EXPECT(map.begin() == map.end());
}

TEST_CASE("an iterator survives the erasure of its entry and moves on") {
  IdMap map;
  SetIdMapKeys(&map);
  for (uint64 k = 1; k <= 5; ++k) map[k] = static_cast<int>(k);
  IdMap::iterator it = map.begin();
  REQUIRE_EQ(it->first, 1u);
  map.erase(it);
  ++it;
  EXPECT_EQ(it->first, 2u);
  // A lookup designates the bucket itself; begin reaches the same one.
  EXPECT(map.find(2) == map.begin());
  EXPECT(IdMap::const_iterator(map.find(2)) == map.begin());
}

TEST_CASE("set_deleted_key squashes the buckets erased under the old key") {
  IdMap map;
  SetIdMapKeys(&map);
  for (uint64 k = 1; k <= 40; ++k) map[k] = 1;
  for (uint64 k = 1; k <= 3; ++k) map.erase(k);
  const size_t buckets = map.bucket_count();
  map.set_deleted_key(~uint64{0} - 1);
  EXPECT_EQ(Peer::num_deleted(map), 0u);
  EXPECT_EQ(map.size(), 37u);
  EXPECT_GE(map.bucket_count(), buckets);
  EXPECT_EQ(Peer::table(map).deleted_key(), ~uint64{0} - 1);
  // The old deleted key is an ordinary key now.
  map[~uint64{0}] = 5;
  EXPECT_EQ(map[~uint64{0}], 5);
}

TEST_CASE("clear shrinks to 4 buckets and clear_no_resize keeps the array") {
  IdSet set(500);
  set.set_empty_key(0);
  set.set_deleted_key(~uint64{0});
  for (uint64 k = 1; k <= 300; ++k) set.insert(k);
  REQUIRE_EQ(set.bucket_count(), 1024u);

  set.clear_no_resize();
  EXPECT_EQ(set.bucket_count(), 1024u);
  EXPECT(set.empty());
  EXPECT(set.begin() == set.end());
  set.insert(7);
  EXPECT_EQ(set.bucket_count(), 1024u);
  EXPECT_EQ(set.erase(7), 1u);  // both keys survived

  set.clear();
  EXPECT_EQ(set.bucket_count(), 4u);
  EXPECT(set.empty());
  EXPECT(set.begin() == set.end());
  const uint32 copies = Peer::num_ht_copies(set);
  set.clear();  // already empty at the minimum: nothing happens
  EXPECT_EQ(set.bucket_count(), 4u);
  EXPECT_EQ(Peer::num_ht_copies(set), copies);
  set.insert(3);
  EXPECT_EQ(set.erase(3), 1u);
}

TEST_CASE("copies hold the live values in the fewest buckets their callers allow") {
  struct Case {
    uint64 entries;
    size_t assigned_buckets;  // assignment onto a table of 1024 buckets
    size_t copied_buckets;    // the set front end's copy constructor
  };
  const Case cases[] = {{100, 128, 128}, {2, 4, 32}};
  for (const Case& c : cases) {
    CAPTURE(c.entries);
    IdSet source;
    source.set_empty_key(0);
    source.set_deleted_key(~uint64{0});
    for (uint64 k = 1; k <= c.entries + 1; ++k) source.insert(k);
    source.erase(1);  // a deleted bucket that the copies drop

    IdSet assigned(500);
    assigned.set_empty_key(0);
    assigned.insert(999);
    REQUIRE_EQ(assigned.bucket_count(), 1024u);
    assigned = source;
    const IdSet copied(source);
    EXPECT_EQ(assigned.bucket_count(), c.assigned_buckets);
    EXPECT_EQ(copied.bucket_count(), c.copied_buckets);
    const IdSet* const targets[] = {&assigned, &copied};
    for (const IdSet* target : targets) {
      EXPECT_EQ(target->size(), c.entries);
      EXPECT_EQ(Peer::num_deleted(*target), 0u);
      EXPECT_EQ(Peer::num_ht_copies(*target), Peer::num_ht_copies(source) + 1);
      EXPECT_EQ(target->count(999), 0u);
      for (uint64 k = 2; k <= c.entries + 1; ++k) EXPECT_EQ(target->count(k), 1u);
    }
    EXPECT_EQ(assigned.erase(2), 1u);
    EXPECT_EQ(source.size(), c.entries);
  }
}

TEST_CASE("assigning a table without its empty key leaves 32 planned buckets") {
  IdSet source;
  source.set_deleted_key(~uint64{0});
  IdSet target(500);
  target.set_empty_key(0);
  for (uint64 k = 1; k <= 300; ++k) target.insert(k);
  target = source;
  EXPECT_EQ(target.bucket_count(), 32u);
  EXPECT_FALSE(Peer::has_bucket_array(target));
  EXPECT(target.empty());
  EXPECT_EQ(Peer::table(target).deleted_key(), ~uint64{0});
  target.set_empty_key(0);
  target.insert(5);
  EXPECT_EQ(target.count(5), 1u);
}

TEST_CASE("self-assignment and self-swap change nothing") {
  IdMap map;
  SetIdMapKeys(&map);
  for (uint64 k = 1; k <= 30; ++k) map[k] = static_cast<int>(k);
  map.erase(3);
  IdMap& same = map;
  map = same;
  map.swap(same);
  EXPECT_EQ(map.size(), 29u);
  EXPECT_EQ(Peer::num_deleted(map), 1u);
  EXPECT(Peer::consider_shrink(map));
  EXPECT_EQ(map[30], 30);
}

TEST_CASE("swap exchanges contents and keys and resets both thresholds") {
  IdMap big(500);
  SetIdMapKeys(&big);
  for (uint64 k = 1; k <= 11; ++k) big[k] = static_cast<int>(k);
  big.erase(11);
  REQUIRE(Peer::consider_shrink(big));
  IdMap small;
  small.set_empty_key(~uint64{0} - 5);
  small[7] = 70;

  big.swap(small);
  EXPECT_EQ(big.size(), 1u);
  EXPECT_EQ(big.bucket_count(), 32u);
  EXPECT_EQ(big[7], 70);
  EXPECT_EQ(small.size(), 10u);
  EXPECT_EQ(small.bucket_count(), 1024u);
  EXPECT_FALSE(Peer::consider_shrink(small));
  EXPECT_FALSE(Peer::consider_shrink(big));
  EXPECT_EQ(Peer::enlarge_threshold(small), 819u);
  EXPECT_EQ(Peer::shrink_threshold(small), 327u);
  // No shrink is due any more; the keys moved with the contents.
  small[12] = 12;
  EXPECT_EQ(small.bucket_count(), 1024u);
  EXPECT_EQ(small.erase(12), 1u);
  big[0] = 1;  // 0 is no longer big's empty key
  EXPECT_EQ(big[0], 1);
}

TEST_CASE("set_resizing_parameters recomputes the thresholds at once") {
  IdMap map;
  SetIdMapKeys(&map);
  map.set_resizing_parameters(0.2f, 0.5f);
  EXPECT_EQ(Peer::enlarge_threshold(map), 16u);
  EXPECT_EQ(Peer::shrink_threshold(map), 6u);
  float shrink, grow;
  Peer::table(map).get_resizing_parameters(&shrink, &grow);
  EXPECT_EQ(shrink, 0.2f);
  EXPECT_EQ(grow, 0.5f);
  for (uint64 k = 1; k <= 17; ++k) map[k] = 1;
  EXPECT_EQ(map.bucket_count(), 64u);
}

}  // namespace

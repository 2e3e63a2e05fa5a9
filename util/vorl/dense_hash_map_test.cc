#include "util/vorl/dense_hash_map.h"

#include <stddef.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "base/integral_types.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/vorl/hashtable_test_util.h"

namespace {

typedef DenseHashtableTestPeer Peer;

TEST_CASE("a new dense_hash_map is empty, plans 32 buckets and allocates none") {
  IdMap map;
  EXPECT_EQ(map.size(), 0u);
  EXPECT(map.empty());
  EXPECT_EQ(map.bucket_count(), 32u);
  EXPECT_FALSE(Peer::has_bucket_array(map));
  map.set_empty_key(0);
  EXPECT(Peer::has_bucket_array(map));
  EXPECT_EQ(map.size(), 0u);
  EXPECT(map.begin() == map.end());
  // The empty key is never found.
  EXPECT(map.find(0) == map.end());
  EXPECT_EQ(map.count(0), 0u);
}

template <class T>
void ExpectSubscriptValueInitialises(const T& zero) {
  dense_hash_map<uint64, T, IdentityHash, std::equal_to<uint64>> map;
  map.set_empty_key(0);
  T& value = map[5];
  EXPECT(value == zero);
  EXPECT_EQ(map.size(), 1u);
  EXPECT(&map[5] == &value);
  EXPECT_EQ(map.size(), 1u);
}

TEST_CASE("operator[] inserts a value-initialised mapped value once") {
  ExpectSubscriptValueInitialises<int>(0);
  ExpectSubscriptValueInitialises<int*>(nullptr);
  ExpectSubscriptValueInitialises<bool>(false);
  ExpectSubscriptValueInitialises<double>(0.0);
  ExpectSubscriptValueInitialises<std::string>("");
}

// Counts its live instances, so a test sees when the map destroys one.
struct Tracked {
  Tracked() : live(nullptr) {}
  explicit Tracked(std::shared_ptr<int> l) : live(std::move(l)) {}
  std::shared_ptr<int> live;
};

TEST_CASE("erasing a map key destroys its mapped value at once") {
  auto owner = std::make_shared<int>(0);
  dense_hash_map<uint64, Tracked, IdentityHash, std::equal_to<uint64>> map;
  map.set_empty_key(0);
  map.set_deleted_key(~uint64{0});
  map[1] = Tracked(owner);
  map[2] = Tracked(owner);
  EXPECT_EQ(owner.use_count(), 3);
  EXPECT_EQ(map.erase(1), 1u);
  EXPECT_EQ(owner.use_count(), 2);
  map.erase(map.find(2));
  EXPECT_EQ(owner.use_count(), 1);
  // The deleted buckets hold default values, not the old ones.
  EXPECT(map.empty());
}

TEST_CASE("inserting a present key leaves the stored value unchanged") {
  IdMap map;
  SetIdMapKeys(&map);
  EXPECT(map.insert(IdMap::value_type(4, 40)).second);
  const IdMap::value_type again(4, 41);
  const std::pair<IdMap::iterator, bool> r = map.insert(again);
  EXPECT_FALSE(r.second);
  EXPECT_EQ(r.first->second, 40);
  EXPECT_EQ(map[4], 40);
  r.first->second = 42;  // the mapped value is writable through the map
  EXPECT_EQ(map.find(4)->second, 42);
}

TEST_CASE("move-assigning a map copies it") {
  IdMap source;
  SetIdMapKeys(&source);
  for (uint64 k = 1; k <= 10; ++k) source[k] = static_cast<int>(k);
  IdMap target;
  target.set_empty_key(0);
  target = std::move(source);
  EXPECT_EQ(target.size(), 10u);
  EXPECT_EQ(source.size(), 10u);
  EXPECT_EQ(target[7], 7);
  EXPECT_EQ(target.erase(7), 1u);
  EXPECT_EQ(source.count(7), 1u);
}

TEST_CASE("min_load_factor changes the shrink factor alone") {
  struct Case {
    float requested;
    float stored;
  };
  const Case cases[] = {{0.1f, 0.1f}, {0.5f, 0.4f}, {0.0f, 0.0f}};
  for (const Case& c : cases) {
    CAPTURE(c.requested);
    IdMap map;
    map.min_load_factor(c.requested);
    float shrink, grow;
    Peer::table(map).get_resizing_parameters(&shrink, &grow);
    EXPECT_EQ(shrink, c.stored);
    EXPECT_EQ(grow, 0.8f);
  }
}

TEST_CASE("erasing every entry leaves nothing to iterate") {
  IdMap map;
  SetIdMapKeys(&map);
  for (uint64 k = 1; k <= 40; ++k) map[k] = 1;
  for (uint64 k = 1; k <= 40; ++k) EXPECT_EQ(map.erase(k), 1u);
  EXPECT(map.empty());
  EXPECT(map.begin() == map.end());
  const IdMap& cmap = map;
  EXPECT(cmap.begin() == cmap.end());
}

TEST_CASE("a constant map looks up through constant iterators") {
  IdMap map;
  SetIdMapKeys(&map);
  map[3] = 30;
  const IdMap& cmap = map;
  static_assert(std::is_same_v<decltype(cmap.find(3)), IdMap::const_iterator>);
  static_assert(std::is_const_v<std::remove_reference_t<decltype(*cmap.begin())>>);
  EXPECT_EQ(cmap.find(3)->second, 30);
  EXPECT(cmap.find(4) == cmap.end());
}

TEST_CASE("a map copied from one holding erased entries has none") {
  IdMap source;
  SetIdMapKeys(&source);
  for (uint64 k = 1; k <= 20; ++k) source[k] = static_cast<int>(k);
  for (uint64 k = 1; k <= 10; ++k) source.erase(k);
  const IdMap copy(source);
  EXPECT_EQ(copy.size(), 10u);
  EXPECT_EQ(copy.bucket_count(), 32u);
  EXPECT_EQ(Peer::num_deleted(copy), 0u);
  for (uint64 k = 11; k <= 20; ++k) EXPECT_EQ(copy.find(k)->second, static_cast<int>(k));
}

}  // namespace

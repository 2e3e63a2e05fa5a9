#include "util/vorl/lockfree_hashmap.h"

#include <stdint.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/allocation_counter.h"
#include "testing/death.h"
#include "testing/test.h"

namespace vorl {

class LockFreeHashTablePeer {
 public:
  template <typename Key, typename T, typename Hash, typename Eq>
  static uint64_t BucketCount(const LockFreeHashMap<Key, T, Hash, Eq>& map) {
    return map.table_.GetArray()->size;
  }
};

}  // namespace vorl

namespace {

using vorl::LockFreeHashMap;
using vorl::LockFreeHashTablePeer;

typedef LockFreeHashMap<uint64_t, uint64_t> Map;

// Counts copies and live objects of itself.
struct Payload {
  static std::atomic<int> live, copies;
  explicit Payload(int v) : value(v) { ++live; }
  Payload(const Payload& o) : value(o.value) {
    ++live;
    ++copies;
  }
  ~Payload() { --live; }
  int value;
};
std::atomic<int> Payload::live{0}, Payload::copies{0};

TEST_CASE("a default map has 4 buckets and doubles when the count reaches 0.7 of them") {
  struct Case {
    size_t initial;
    int inserts;
    uint64_t buckets;
  };
  const Case cases[] = {
      {4, 3, 4},          {4, 4, 8},          {4, 6, 8},          {4, 7, 16},
      {1, 1, 1},          {1, 2, 2},          {4096, 2868, 4096}, {4096, 2869, 8192},
  };
  for (const Case& c : cases) {
    CAPTURE(c.initial);
    CAPTURE(c.inserts);
    Map map(c.initial);
    for (int i = 0; i < c.inserts; ++i) {
      REQUIRE(map.insert(std::make_pair(uint64_t(i) * 5, uint64_t(i))).second);
    }
    EXPECT_EQ(LockFreeHashTablePeer::BucketCount(map), c.buckets);
    for (int i = 0; i < c.inserts; ++i) {
      const Map::iterator it = map.find(uint64_t(i) * 5);
      REQUIRE(it != map.end());
      EXPECT_EQ(it->second, uint64_t(i));
    }
  }
  EXPECT_EQ(LockFreeHashTablePeer::BucketCount(Map()), 4u);
}

TEST_CASE("inserting a present key returns its entry without allocating or resizing") {
  Map map;
  map.insert(std::make_pair(uint64_t{1}, uint64_t{10}));
  map.insert(std::make_pair(uint64_t{2}, uint64_t{20}));
  map.insert(std::make_pair(uint64_t{3}, uint64_t{30}));
  const int64_t before = testing::AllocationCount();
  const std::pair<Map::iterator, bool> again = map.insert(std::make_pair(uint64_t{2}, uint64_t{99}));
  EXPECT_EQ(testing::AllocationCount(), before);
  EXPECT_FALSE(again.second);
  EXPECT_EQ(again.first->second, 20u);
  EXPECT_EQ(LockFreeHashTablePeer::BucketCount(map), 4u);
}

TEST_CASE("stored values are copied once and never again, also across resizes") {
  Payload::live = 0;
  {
    std::vector<std::pair<const int, Payload>> values;
    values.reserve(1000);
    for (int i = 0; i < 1000; ++i) values.emplace_back(i, Payload(i));
    Payload::copies = 0;
    LockFreeHashMap<int, Payload> map;
    for (int i = 0; i < 100; ++i) map.insert(values[i]);
    EXPECT_EQ(Payload::copies.load(), 100);
    const Payload* p = &map.find(42)->second;
    for (int i = 100; i < 1000; ++i) map.insert(values[i]);
    EXPECT_EQ(Payload::copies.load(), 1000);
    EXPECT_EQ(&map.find(42)->second, p);
    EXPECT_EQ(Payload::live.load(), 2000);
  }
  EXPECT_EQ(Payload::live.load(), 0);
}

TEST_CASE("an iterator taken before a resize walks the old array; find sees everything") {
  Map map;
  for (uint64_t k = 0; k < 3; ++k) map.insert(std::make_pair(k, k));
  std::set<uint64_t> before_resize;
  const Map::iterator old_begin = map.begin();
  const Map::iterator old_end = map.end();
  for (uint64_t k = 3; k < 20; ++k) map.insert(std::make_pair(k, k));
  REQUIRE_GT(LockFreeHashTablePeer::BucketCount(map), 4u);
  for (Map::iterator it = old_begin; it != old_end; ++it) before_resize.insert(it->first);
  EXPECT_EQ(before_resize, (std::set<uint64_t>{0, 1, 2}));
  std::set<uint64_t> all;
  for (Map::iterator it = map.begin(); it != map.end(); ++it) all.insert(it->first);
  EXPECT_EQ(all.size(), 20u);
  for (uint64_t k = 0; k < 20; ++k) EXPECT(map.find(k) != map.end());
  // Every end iterator equals every other.
  EXPECT(old_end == map.end());
}

TEST_CASE("iteration runs in bucket order, newest first within a bucket") {
  Map map(8);
  for (uint64_t k : {1, 9, 17, 2, 0}) map.insert(std::make_pair(k, k));
  std::vector<uint64_t> order;
  for (Map::iterator it = map.begin(); it != map.end(); ++it) order.push_back(it->first);
  EXPECT_EQ(order, (std::vector<uint64_t>{0, 17, 9, 1, 2}));
}

TEST_CASE("an erased value stays readable until the table is destroyed") {
  Payload::live = 0;
  {
    LockFreeHashMap<int, Payload> map;
    map.insert(std::make_pair(7, Payload(70)));
    const Payload* held = &map.find(7)->second;
    EXPECT_EQ(map.erase(7), 1);
    EXPECT(map.find(7) == map.end());
    EXPECT_EQ(held->value, 70);
    map.insert(std::make_pair(7, Payload(71)));
    EXPECT(&map.find(7)->second != held);
    EXPECT_EQ(held->value, 70);
    EXPECT_EQ(map.erase(8), 0);
    EXPECT_EQ(Payload::live.load(), 2);
  }
  EXPECT_EQ(Payload::live.load(), 0);
}

TEST_CASE("erasing through an iterator leaves it at the end") {
  Map map;
  for (uint64_t k = 0; k < 10; ++k) map.insert(std::make_pair(k, k * k));
  for (uint64_t k : {3, 0, 9}) {
    Map::iterator it = map.find(k);
    map.erase(it);
    EXPECT(it == map.end());
    EXPECT(map.find(k) == map.end());
  }
  int left = 0;
  for (Map::iterator it = map.begin(); it != map.end(); ++it) ++left;
  EXPECT_EQ(left, 7);
}

TEST_CASE("destruction destroys every value once, whatever arrays and erasures share it") {
  Payload::live = 0;
  {
    LockFreeHashMap<int, Payload> map(1);
    for (int round = 0; round < 5; ++round) {
      for (int i = 0; i < 300; ++i) map.insert(std::make_pair(i * 7 + round, Payload(i)));
      for (int i = 0; i < 300; i += 3) map.erase(i * 7 + round);
    }
  }
  EXPECT_EQ(Payload::live.load(), 0);
}

TEST_CASE("pointer keys use the system's pointer hash") {
  int objects[5];
  LockFreeHashMap<const void*, int> filters;
  for (int i = 0; i < 5; ++i) filters.insert(std::make_pair(&objects[i], i));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(filters.find(&objects[i])->second, i);
  const uintptr_t a = reinterpret_cast<uintptr_t>(&objects[0]);
  EXPECT_EQ(__gnu_cxx::hash<const void*>()(&objects[0]), a + (a >> 6));
}

TEST_CASE("misuse stops the process") {
  EXPECT_DEATH(Map(0), "Check failed: max_size >= 1 (0 vs. 1) ");
  EXPECT_DEATH(Map(6), "Check failed: (max_size - 1) & max_size == 0 (4 vs. 0) ");
  Map map;
  Map::iterator end = map.end();
  EXPECT_DEATH(map.erase(end), "Check failed: *iter != end() ");
  map.insert(std::make_pair(uint64_t{1}, uint64_t{1}));
  Map::iterator stale = map.find(1);
  for (uint64_t k = 2; k < 10; ++k) map.insert(std::make_pair(k, k));
  EXPECT_DEATH(map.erase(stale),
               "Check failed: iter->array == GetArray() Invalid iterator");
  Map::iterator first = map.find(5);
  Map::iterator copy = first;
  map.erase(first);
  EXPECT_DEATH(map.erase(copy), "Invalid iterator: its entry is no longer in the table");
}

TEST_CASE("readers see a consistent table while one writer inserts, erases and resizes") {
  // Keys k map to 3k + 1. The writer inserts keys in order and erases every
  // fifth one it inserted; readers look up keys around the frontier, walk
  // the table, and check every value they find.
  constexpr uint64_t kKeys = 20000;
  LockFreeHashMap<uint64_t, uint64_t> map;
  std::atomic<uint64_t> inserted{0};
  std::atomic<bool> done{false};
  std::atomic<uint64_t> bad{0}, missing{0}, lookups{0};
  std::atomic<int> started{0};

  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&, r] {
      uint64_t seed = 0x9E3779B97F4A7C15ull * (r + 1);
      started.fetch_add(1, std::memory_order_release);
      while (!done.load(std::memory_order_acquire)) {
        const uint64_t frontier = inserted.load(std::memory_order_acquire);
        for (int i = 0; i < 64; ++i) {
          seed = seed * 6364136223846793005ull + 1442695040888963407ull;
          const uint64_t key = frontier == 0 ? 0 : (seed >> 33) % (frontier + 16);
          const auto it = map.find(key);
          lookups.fetch_add(1, std::memory_order_relaxed);
          if (it != map.end()) {
            if (it->first != key || it->second != 3 * key + 1) bad.fetch_add(1);
          } else if (key < frontier && key % 5 != 0) {
            missing.fetch_add(1);  // inserted, never erased: must be found
          }
        }
        if ((seed & 63) == 0) {
          for (auto it = map.begin(); it != map.end(); ++it) {
            if (it->second != 3 * it->first + 1) bad.fetch_add(1);
          }
        }
      }
    });
  }
  // On a loaded machine the readers may start late: the writer waits for
  // them so that its inserts, erases and resizes meet their reads.
  while (started.load(std::memory_order_acquire) < 4) std::this_thread::yield();
  for (uint64_t k = 0; k < kKeys; ++k) {
    map.insert(std::make_pair(k, 3 * k + 1));
    inserted.store(k + 1, std::memory_order_release);
    if (k % 5 == 0) {
      EXPECT_EQ(map.erase(k), 1);
    }
  }
  while (lookups.load(std::memory_order_relaxed) == 0) std::this_thread::yield();
  done.store(true, std::memory_order_release);
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(bad.load(), 0u);
  EXPECT_EQ(missing.load(), 0u);
  EXPECT_GT(lookups.load(), 0u);
  EXPECT_EQ(LockFreeHashTablePeer::BucketCount(map), 32768u);
}

}  // namespace

#include "util/vorl/intrusive_hash_map.h"

#include <stdint.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "testing/allocation_counter.h"
#include "testing/death.h"
#include "testing/test.h"

namespace vorl {

class IntrusiveHashMapPeer {
 public:
  template <typename Map>
  static int BucketCount(const Map& m) {
    return m.buckets_.size();
  }
  template <typename Map>
  static int Threshold(const Map& m) {
    return m.threshold_;
  }
  template <typename Map>
  static int RestSize(const Map& m) {
    return m.buckets_.RestSize();
  }
  template <typename Map>
  static int IteratorBucket(const typename Map::iterator& it) {
    return it.bucket;
  }
};

}  // namespace vorl

namespace {

using vorl::IntrusiveHashMap;
using vorl::IntrusiveHashMapPeer;

struct Node {
  explicit Node(uint64_t id) : id(id) {}
  uint64_t GetKey() const { return id; }
  Node* GetHashLink() const { return next; }
  void SetHashLink(Node* n) { next = n; }
  uint64_t id;
  Node* next = nullptr;
  Node* second_next = nullptr;  // a link for a second map
};

typedef IntrusiveHashMap<uint64_t, Node> Map;

// Nodes 0..n-1 with the given ids.
std::vector<std::unique_ptr<Node>> MakeNodes(const std::vector<uint64_t>& ids) {
  std::vector<std::unique_ptr<Node>> nodes;
  for (uint64_t id : ids) nodes.push_back(std::make_unique<Node>(id));
  return nodes;
}

std::vector<uint64_t> IterationOrder(Map& map) {
  std::vector<uint64_t> ids;
  for (Map::iterator it = map.begin(); it != map.end(); ++it) ids.push_back(it->id);
  return ids;
}

TEST_CASE("the bucket count doubles when an insert finds the count at half of it") {
  struct Case {
    int exponent;
    int inserts;
    int buckets;
    int threshold;
  };
  const Case cases[] = {
      {4, 0, 16, 8},  {4, 8, 16, 8},   {4, 9, 32, 16},  {4, 17, 64, 32},
      {0, 0, 1, 0},   {0, 1, 2, 1},    {0, 2, 4, 2},    {1, 1, 2, 1},
      {10, 513, 2048, 1024},
  };
  for (const Case& c : cases) {
    CAPTURE(c.exponent);
    CAPTURE(c.inserts);
    Map map(c.exponent);
    std::vector<std::unique_ptr<Node>> nodes;
    for (int i = 0; i < c.inserts; ++i) {
      nodes.push_back(std::make_unique<Node>(static_cast<uint64_t>(i) * 7));
      REQUIRE(map.insert(nodes.back().get()).second);
    }
    EXPECT_EQ(IntrusiveHashMapPeer::BucketCount(map), c.buckets);
    EXPECT_EQ(IntrusiveHashMapPeer::Threshold(map), c.threshold);
    EXPECT_EQ(map.size(), c.inserts);
    for (const auto& n : nodes) EXPECT(map.find(n->id) != map.end());
  }
}

TEST_CASE("inserting a present key returns the present element, after any doubling") {
  auto nodes = MakeNodes({1, 2, 3, 4, 5, 6, 7, 8});
  Map map(4);
  for (auto& n : nodes) map.insert(n.get());
  Node twin(3);
  const std::pair<Map::iterator, bool> r = map.insert(&twin);
  EXPECT_FALSE(r.second);
  EXPECT(&*r.first == nodes[2].get());
  EXPECT_EQ(map.size(), 8);
  // The doubling test comes before the duplicate test.
  EXPECT_EQ(IntrusiveHashMapPeer::BucketCount(map), 32);
  EXPECT(map.find(3) == r.first);
}

TEST_CASE("erasing what is not there changes nothing") {
  auto nodes = MakeNodes({1, 17, 33});  // one bucket of 16
  Map map(4);
  for (auto& n : nodes) map.insert(n.get());
  Node stranger(17);
  EXPECT(map.erase(uint64_t{49}) == nullptr);
  EXPECT(map.erase(uint64_t{2}) == nullptr);
  EXPECT_FALSE(map.erase(&stranger));
  Node empty_bucket(5);
  EXPECT_FALSE(map.erase(&empty_bucket));
  EXPECT_EQ(map.size(), 3);
  EXPECT_EQ(IterationOrder(map), (std::vector<uint64_t>{33, 17, 1}));
}

TEST_CASE("colliding keys are all found and erasing one keeps the others") {
  // 1, 17, 33 and 49 share bucket 1 of 16; each is erased in turn, by key,
  // by element and by iterator.
  for (int victim = 0; victim < 4; ++victim) {
    for (int how = 0; how < 3; ++how) {
      CAPTURE(victim);
      CAPTURE(how);
      auto nodes = MakeNodes({1, 17, 33, 49});
      Map map(4);
      for (auto& n : nodes) map.insert(n.get());
      Node* target = nodes[static_cast<size_t>(victim)].get();
      if (how == 0) EXPECT(map.erase(target->id) == target);
      if (how == 1) EXPECT(map.erase(target));
      if (how == 2) EXPECT(map.erase(map.find(target->id)) == target);
      EXPECT_EQ(map.size(), 3);
      EXPECT(map.find(target->id) == map.end());
      for (auto& n : nodes) {
        if (n.get() != target) EXPECT(&*map.find(n->id) == n.get());
      }
    }
  }
}

TEST_CASE("erasing through an iterator made before a doubling unlinks the right element") {
  struct Case {
    uint64_t id;
    const char* what;
  };
  const Case cases[] = {
      {17, "stale bucket 1 holds another chain"},
      {18, "stale bucket 2 is empty after the doubling"},
      {3, "stale bucket is still right"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.what);
    auto nodes = MakeNodes({1, 17, 18, 3, 4, 5, 6, 7});
    Map map(4);
    for (auto& n : nodes) map.insert(n.get());
    const Map::iterator stale = map.find(c.id);
    auto more = MakeNodes({100});
    map.insert(more[0].get());  // the ninth insert doubles to 32 buckets
    REQUIRE_EQ(IntrusiveHashMapPeer::BucketCount(map), 32);
    Node* erased = map.erase(stale);
    EXPECT_EQ(erased->id, c.id);
    EXPECT_EQ(map.size(), 8);
    EXPECT(map.find(c.id) == map.end());
    std::set<uint64_t> left;
    for (Map::iterator it = map.begin(); it != map.end(); ++it) left.insert(it->id);
    EXPECT_EQ(left.size(), 8u);
    EXPECT_EQ(left.count(c.id), 0u);
  }
}

TEST_CASE("iteration runs in bucket order, newest first, until a doubling reverses chains") {
  auto nodes = MakeNodes({0, 8, 1});
  Map map(2);  // 4 buckets, threshold 2
  EXPECT(map.begin() == map.end());
  EXPECT(map.empty());
  map.insert(nodes[0].get());
  map.insert(nodes[1].get());
  EXPECT_EQ(IterationOrder(map), (std::vector<uint64_t>{8, 0}));
  map.insert(nodes[2].get());  // doubles to 8 buckets first
  EXPECT_EQ(IterationOrder(map), (std::vector<uint64_t>{0, 8, 1}));
  const Map& const_map = map;
  int count = 0;
  for (Map::const_iterator it = const_map.begin(); it != const_map.end(); ++it) ++count;
  EXPECT_EQ(count, 3);
  EXPECT_EQ(const_map.find(8)->id, 8u);
  EXPECT(const_map.find(9) == const_map.end());
}

TEST_CASE("an end iterator from before a doubling differs from one after it") {
  auto nodes = MakeNodes({1, 2});
  Map map(0);
  const Map::iterator old_end = map.end();
  map.insert(nodes[0].get());
  map.insert(nodes[1].get());
  EXPECT(old_end != map.end());
}

TEST_CASE("large maps keep their heads in chunks of 131072") {
  struct Case {
    int exponent;
    int rest_size;
  };
  const Case cases[] = {{17, 0}, {18, 1}, {19, 3}};
  for (const Case& c : cases) {
    CAPTURE(c.exponent);
    Map map(c.exponent);
    EXPECT_EQ(IntrusiveHashMapPeer::BucketCount(map), 1 << c.exponent);
    EXPECT_EQ(IntrusiveHashMapPeer::RestSize(map), c.rest_size);
    // Keys in every chunk.
    std::vector<uint64_t> ids = {0, 131070, (uint64_t{1} << c.exponent) - 1};
    for (int chunk = 1; chunk <= c.rest_size; ++chunk) ids.push_back(131072u * chunk + 7);
    auto nodes = MakeNodes(ids);
    for (auto& n : nodes) map.insert(n.get());
    for (auto& n : nodes) EXPECT(&*map.find(n->id) == n.get());
    EXPECT_EQ(IterationOrder(map).back(), (uint64_t{1} << c.exponent) - 1);
  }
}

TEST_CASE("a map grown to 262144 buckets by inserts holds them in two chunks") {
  // 65,537 to 131,072 elements live in 262,144 buckets.
  std::vector<Node> nodes;
  nodes.reserve(100000);
  for (uint64_t i = 0; i < 100000; ++i) nodes.emplace_back(i * 3);
  Map map(4);
  for (Node& n : nodes) map.insert(&n);
  EXPECT_EQ(IntrusiveHashMapPeer::BucketCount(map), 262144);
  EXPECT_EQ(IntrusiveHashMapPeer::RestSize(map), 1);
  for (uint64_t i = 0; i < 100000; i += 1000) EXPECT(&*map.find(i * 3) == &nodes[i]);
}

TEST_CASE("inserting, finding and erasing allocate nothing but bucket arrays") {
  std::vector<Node> nodes;
  nodes.reserve(1000);
  for (uint64_t i = 0; i < 1000; ++i) nodes.emplace_back(i);
  Map map(11);  // 2048 buckets: no doubling for 1000 elements
  const int64_t before = testing::AllocationCount();
  for (Node& n : nodes) map.insert(&n);
  for (Node& n : nodes) EXPECT(map.find(n.id) != map.end());
  for (uint64_t i = 0; i < 1000; i += 2) map.erase(i);
  EXPECT_EQ(testing::AllocationCount(), before);
  // One doubling takes exactly one new head array.
  Map small(1);
  const int64_t before_doubling = testing::AllocationCount();
  small.insert(&nodes[1]);
  small.insert(&nodes[3]);
  EXPECT_EQ(testing::AllocationCount() - before_doubling, 1);
}

TEST_CASE("pointer keys hash as the address shifted right by three") {
  Node a(1);
  const vorl::IntrusiveHashDefaultHash<Node*> pointer_hash;
  EXPECT_EQ(pointer_hash(&a), reinterpret_cast<uintptr_t>(&a) >> 3);
  EXPECT_EQ(vorl::IntrusiveHashDefaultHash<uint64_t>()(12345), 12345u);
  EXPECT_EQ(vorl::IntrusiveHashDefaultHash<int64_t>()(-1), ~uint64_t{0});

  struct Suspended {
    const Node* GetKey() const { return channel; }
    Suspended* GetHashLink() const { return next; }
    void SetHashLink(Suspended* n) { next = n; }
    const Node* channel;
    Suspended* next;
  };
  Node channels[3] = {Node(0), Node(1), Node(2)};
  Suspended entries[3] = {{&channels[0], nullptr}, {&channels[1], nullptr}, {&channels[2], nullptr}};
  IntrusiveHashMap<const Node*, Suspended> by_channel(4);
  for (Suspended& s : entries) by_channel.insert(&s);
  EXPECT(&*by_channel.find(&channels[1]) == &entries[1]);
  EXPECT(by_channel.erase(&channels[2]) == &entries[2]);
  EXPECT(by_channel.find(&channels[2]) == by_channel.end());
}

// Reaches the second link of a node, so that it can sit in two maps.
struct SecondLink {
  uint64_t GetKey(const Node& n) const { return n.id; }
  Node* GetHashLink(const Node* n) const { return n->second_next; }
  void SetHashLink(Node* n, Node* next) const { n->second_next = next; }
};

TEST_CASE("an accessor lets one element sit in two maps through two links") {
  auto nodes = MakeNodes({1, 17, 33});
  Map first(4);
  IntrusiveHashMap<uint64_t, Node, SecondLink> second(4);
  for (auto& n : nodes) {
    first.insert(n.get());
    second.insert(n.get());
  }
  first.erase(uint64_t{17});
  EXPECT(second.find(17) != second.end());
  EXPECT_EQ(second.size(), 3);
  EXPECT(first.find(33) != first.end());

  Map other(4);
  auto others = MakeNodes({5});
  other.insert(others[0].get());
  first.swap(other);
  EXPECT_EQ(first.size(), 1);
  EXPECT(first.find(5) != first.end());
  EXPECT_EQ(other.size(), 2);
  EXPECT(other.find(1) != other.end());
}

TEST_CASE("misused iterators stop the process") {
  auto nodes = MakeNodes({1});
  Map map(4), other(4);
  map.insert(nodes[0].get());
  EXPECT_DEATH(*map.end(), "Check failed: value ");
  EXPECT_DEATH((void)(map.begin() == other.begin()), "Check failed: table == i2.table ");
  Node outsider(1);
  other.insert(&outsider);
  const Map::iterator foreign = other.find(1);
  map.erase(uint64_t{1});
  EXPECT_DEATH(map.erase(foreign), "Check failed: erase(iter.value) ");
}

}  // namespace

#include "stats/ravlin/util/counting_allocator.h"

#include <malloc.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "stats/ravlin/util/counting_intrusive_list.h"
#include "stats/ravlin/util/usable_size_extension_test_util.h"
#include "testing/death.h"
#include "testing/test.h"
#include "util/vorl/dense_hash_map.h"
#include "util/vorl/dense_hash_set.h"

namespace stats_ravlin {
namespace util {
namespace {

const testing::RegisterUsableSizeExtension register_extension;

int64 Usable(const void* p) { return static_cast<int64>(malloc_usable_size(const_cast<void*>(p))); }

TEST_CASE("a fresh CountingAllocator already counts its own counter block") {
  CountingAllocator<int> a;
  const int64 block = internal::CountingAllocatorBase::shared_ptr_bytes();
  EXPECT_GT(block, 0);
  EXPECT_EQ(a.bytes_used(), block);
  // Each default construction starts its own counter.
  CountingAllocator<int> b;
  int* p = a.allocate(4);
  EXPECT_EQ(b.bytes_used(), block);
  a.deallocate(p, 4);
}

TEST_CASE("allocation adds the block's real size and release takes back the same amount") {
  CountingAllocator<char> a;
  const int64 before = a.bytes_used();
  for (size_t n : {1, 13, 24, 25, 100, 4097}) {
    CAPTURE(n);
    char* p = a.allocate(n);
    const int64 usable = Usable(p);
    EXPECT_GE(usable, static_cast<int64>(n));
    EXPECT_EQ(a.bytes_used(), before + usable);
    a.deallocate(p, n);
    EXPECT_EQ(a.bytes_used(), before);
  }
}

TEST_CASE("copies and rebound copies made by containers count into one counter") {
  const int64 block = internal::CountingAllocatorBase::shared_ptr_bytes();
  using Map = std::map<int, std::string, std::less<int>,
                       CountingAllocator<std::pair<const int, std::string>>>;
  Map map;
  for (int i = 0; i < 100; ++i) map[i] = "v";
  const int64 with_nodes = map.get_allocator().bytes_used();
  EXPECT_GE(with_nodes, block + 100 * static_cast<int64>(sizeof(Map::value_type)));
  CountingAllocator<double> rebound(map.get_allocator());
  EXPECT(rebound == map.get_allocator());
  double* d = rebound.allocate(8);
  EXPECT_EQ(map.get_allocator().bytes_used(), with_nodes + Usable(d));
  rebound.deallocate(d, 8);
  map.clear();
  EXPECT_EQ(map.get_allocator().bytes_used(), block);

  using Hash = std::unordered_map<int, int, std::hash<int>, std::equal_to<int>,
                                  CountingAllocator<std::pair<const int, int>>>;
  Hash hash;
  for (int i = 0; i < 1000; ++i) hash[i] = i;
  const int64 filled = hash.get_allocator().bytes_used();
  EXPECT_GT(filled, block + 1000 * 16);
  // A moved allocator keeps counting into the same counter.
  Hash moved(std::move(hash));
  EXPECT_EQ(moved.get_allocator().bytes_used(), filled);
  EXPECT(moved.get_allocator() == hash.get_allocator());
  EXPECT_FALSE(CountingAllocator<int>() == moved.get_allocator());
}

TEST_CASE("a dense table over the counting allocator reports exactly its bucket array") {
  const int64 block = internal::CountingAllocatorBase::shared_ptr_bytes();
  struct Hash {
    size_t operator()(uint64 v) const { return v * 0x9E3779B97F4A7C15ULL; }
  };
  using Set = dense_hash_set<uint64, Hash, std::equal_to<uint64>, CountingAllocator<uint64>>;
  {
    Set set;
    set.set_empty_key(0);
    set.set_deleted_key(1);
    const int64 empty = set.get_allocator().bytes_used();
    EXPECT_GE(empty, block + 32 * 8);  // 32 buckets of 8 bytes
    // Growth replaces the bucket array by deallocate and allocate: the
    // figure always holds exactly one array.
    for (uint64 v = 2; v < 2000; ++v) set.insert(v);
    const int64 grown = set.get_allocator().bytes_used();
    EXPECT_GE(grown, block + static_cast<int64>(set.bucket_count() * sizeof(uint64)));
    EXPECT_LT(grown, block + static_cast<int64>(set.bucket_count() * sizeof(uint64)) + 64);
    for (uint64 v = 2; v < 2000; ++v) set.erase(v);
    EXPECT_EQ(set.size(), 0u);
    EXPECT_EQ(set.get_allocator().max_size(), ~size_t{0} / sizeof(uint64));
    // A copy has its own allocator copy: the same counter.
    Set copy(set);
    EXPECT_GT(copy.get_allocator().bytes_used(), grown);
  }
  using Map = dense_hash_map<uint64, int, Hash, std::equal_to<uint64>, CountingAllocator<uint64>>;
  Map map;
  map.set_empty_key(0);
  for (uint64 v = 1; v <= 100; ++v) map[v] = static_cast<int>(v);
  EXPECT_GE(map.get_allocator().bytes_used(),
            block + static_cast<int64>(map.bucket_count() * sizeof(std::pair<const uint64, int>)));
}

TEST_CASE("SharedCountingAllocator counts into the caller's counter, or not at all") {
  int64 bytes = 0;
  SharedCountingAllocator<int> counting(&bytes);
  int* p = counting.allocate(10);
  EXPECT_EQ(bytes, Usable(p));
  SharedCountingAllocator<char> rebound(counting);
  EXPECT_EQ(rebound.counter(), &bytes);
  counting.deallocate(p, 10);
  EXPECT_EQ(bytes, 0);

  SharedCountingAllocator<int> uncounted;
  int* q = uncounted.allocate(10);
  q[9] = 1;
  uncounted.deallocate(q, 10);
  EXPECT(uncounted.counter() == nullptr);
}

struct Item : vorl::intrusive_link<Item, struct ListA>, vorl::intrusive_link<Item, struct ListB> {
  explicit Item(int v) : value(v) {}
  int value;
};

TEST_CASE("CountingIntrusiveList keeps its count through push_back, erase and pop_front") {
  Item a(1), b(2), c(3);
  CountingIntrusiveList<Item, ListA> list;
  EXPECT_EQ(list.size(), 0u);
  list.push_back(&a);
  list.push_back(&b);
  list.erase(&a);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(list.front().value, 2);
  EXPECT(CountingIntrusiveList<Item, ListA>::is_linked(&b));
  EXPECT_FALSE(CountingIntrusiveList<Item, ListA>::is_linked(&a));
  // A second list id links the same elements independently.
  CountingIntrusiveList<Item, ListB> other;
  other.push_back(&b);
  other.push_back(&c);
  EXPECT_EQ(other.size(), 2u);
  list.pop_front();
  EXPECT_EQ(list.size(), 0u);
  EXPECT(list.empty());
  EXPECT_EQ(other.size(), 2u);

  NoSizeIntrusiveList<Item, ListA> plain;
  plain.push_back(&a);
  plain.push_front(&c);
  int sum = 0;
  for (const Item& item : plain) sum = sum * 10 + item.value;
  EXPECT_EQ(sum, 31);
}

// Unlinks an element behind the counting list's back, then asks its size.
void SizeAfterForeignErase() {
  Item a(1), b(2);
  CountingIntrusiveList<Item, ListA> list;
  list.push_back(&a);
  list.push_back(&b);
  vorl::intrusive_list<Item, ListA>().erase(&a);
  (void)list.size();
}

TEST_CASE("CountingIntrusiveList whose count disagrees with its links dies") {
  EXPECT_DEATH(SizeAfterForeignErase(), "Check failed: Base::size() == size_ ");
}

}  // namespace
}  // namespace util
}  // namespace stats_ravlin

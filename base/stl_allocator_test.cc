#include "base/stl_allocator.h"

#include <stdint.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/arena-inl.h"
#include "testing/death.h"
#include "testing/test.h"

namespace {

struct Bytes56 {
  char data[56];
};

TEST_CASE("AllocatorHelper's max_size is the largest count whose bytes fit") {
  EXPECT_EQ(base::AllocatorHelper<char>().max_size(), SIZE_MAX);
  EXPECT_EQ(base::AllocatorHelper<int64_t>().max_size(), 2305843009213693951u);
  EXPECT_EQ(base::AllocatorHelper<Bytes56>().max_size(), 329406144173384850u);
}

// A policy that counts its calls.
struct CountingPolicy {
  static int allocations;
  static int frees;
  static void* Allocate(size_t bytes) {
    ++allocations;
    return ::operator new(bytes);
  }
  static void Free(void* p, size_t) {
    ++frees;
    ::operator delete(p);
  }
};
int CountingPolicy::allocations = 0;
int CountingPolicy::frees = 0;

TEST_CASE("STL_Allocator takes container memory from its policy") {
  CountingPolicy::allocations = CountingPolicy::frees = 0;
  {
    std::set<int, std::less<int>, STL_Allocator<int, CountingPolicy>> s;
    for (int i = 0; i < 10; ++i) s.insert(i);
    EXPECT_EQ(CountingPolicy::allocations, 10);
  }
  EXPECT_EQ(CountingPolicy::frees, 10);
}

TEST_CASE("STL_Allocator refuses a count whose bytes overflow, before the policy") {
  CountingPolicy::allocations = 0;
  const testing::ChildResult r = testing::RunInChild([] {
    STL_Allocator<int64_t, CountingPolicy> a;
    a.allocate(SIZE_MAX / 4);
    if (CountingPolicy::allocations != 0) _exit(7);
  });
  EXPECT_MESSAGE(
      testing::DiedWith(r, "Check (n * sizeof(T)) / sizeof(T) == n failed: n is too big to allocate"),
      r.Describe());
}

TEST_CASE("an arena allocator gives back only the arena's latest block") {
  UnsafeArena arena(1024);
  ArenaAllocator<char, UnsafeArena> a(&arena);
  char* first = a.allocate(16);
  a.deallocate(first, 16);
  EXPECT_EQ(a.allocate(16), first);
  char* second = a.allocate(16);
  a.deallocate(first, 16);  // an older block: no effect
  EXPECT_EQ(a.allocate(16), second + 16);

  std::vector<int, ArenaAllocator<int, UnsafeArena>> v{ArenaAllocator<int, UnsafeArena>(&arena)};
  for (int i = 0; i < 50; ++i) v.push_back(i);
  EXPECT_EQ(v[49], 49);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data()) % alignof(int), 0u);
}

TEST_CASE("an arena allocator without an arena fails at its first allocation") {
  using IntInArena = ArenaAllocator<int, UnsafeArena>;
  EXPECT_DEATH(IntInArena(nullptr).allocate(1), "No arena to allocate from!");
}

struct InArena : ArenaOnlyGladiator {
  int value = 5;
};

TEST_CASE("an ArenaOnlyGladiator lives in the arena it was created in") {
  UnsafeArena arena(1024);
  char* before = arena.AllocAligned(8, 8);
  InArena* x = new (AllocateInArena, &arena) InArena;
  EXPECT_EQ(x->value, 5);
  EXPECT_EQ(reinterpret_cast<char*>(x), before + 8);
  EXPECT_DEATH(new (AllocateInArena, static_cast<UnsafeArena*>(nullptr)) InArena, "allocator");
}

}  // namespace

#include "base/arena.h"

#include <stdint.h>

#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("UnsafeArena carves aligned allocations from its blocks") {
  UnsafeArena arena(256);
  EXPECT_EQ(arena.bytes_allocated(), 256u);
  EXPECT(arena.AllocAligned(0, 8) == nullptr);
  char* a = arena.Alloc(3);
  char* b = arena.AllocAligned(16, 8);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
  EXPECT_GE(b, a + 3);
  EXPECT_EQ(arena.block_count(), 1);
  // A request above a quarter of the block size gets a block of its own.
  char* big = arena.AllocAligned(100, 8);
  EXPECT_EQ(arena.block_count(), 2);
  char* next = arena.Alloc(4);
  EXPECT_EQ(next, b + 16);  // the current block goes on
  (void)big;
}

TEST_CASE("Free takes back only the latest allocation") {
  UnsafeArena arena(256);
  char* a = arena.AllocAligned(8, 1);
  char* b = arena.AllocAligned(8, 1);
  arena.Free(a, 8);  // not the latest: nothing
  EXPECT_EQ(arena.AllocAligned(8, 1), b + 8);
  char* c = arena.AllocAligned(8, 1);
  arena.Free(c, 8);
  EXPECT_EQ(arena.AllocAligned(8, 1), c);
}

TEST_CASE("a full block is followed by a new one; Reset keeps only the first") {
  UnsafeArena arena(64);
  for (int i = 0; i < 20; ++i) arena.AllocAligned(16, 8);
  EXPECT_GT(arena.block_count(), 1);
  EXPECT_GT(arena.bytes_allocated(), 64u);
  arena.Reset();
  EXPECT_EQ(arena.block_count(), 1);
  EXPECT_EQ(arena.bytes_allocated(), 64u);
}

TEST_CASE("an alignment that is not a power of two is fatal") {
  EXPECT_DEATH(UnsafeArena(64).AllocAligned(8, 3),
               "Check failed: alignment > 0 && 0 == (alignment & (alignment - 1)) ");
}

}  // namespace

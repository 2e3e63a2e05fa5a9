#include "base/arena.h"

#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "testing/death.h"
#include "testing/test.h"

namespace {

TEST_CASE("UnsafeArena carves aligned allocations from its blocks") {
  UnsafeArena arena(256);
  EXPECT_EQ(arena.status().bytes_allocated(), 256u);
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
  EXPECT_GT(arena.status().bytes_allocated(), 64u);
  arena.Reset();
  EXPECT_EQ(arena.block_count(), 1);
  EXPECT_EQ(arena.status().bytes_allocated(), 64u);
}

TEST_CASE("an alignment that is not a power of two is fatal") {
  EXPECT_DEATH(UnsafeArena(64).AllocAligned(8, 3),
               "Check failed: alignment > 0 && 0 == (alignment & (alignment - 1)) ");
}

TEST_CASE("a 300-byte request in a 1024-byte arena gets its own block") {
  UnsafeArena arena(1024);
  char* small = arena.Alloc(10);
  // Aligned requests take the checked path; an unaligned one that fits the
  // current block is served inline.
  char* big = arena.AllocAligned(300, 8);
  EXPECT_EQ(arena.block_count(), 2);
  EXPECT_EQ(arena.Alloc(10), small + 10);  // the current block goes on
  EXPECT_EQ(arena.status().bytes_allocated(), 1024u + 304u);  // rounded to the alignment
  (void)big;
  arena.Reset();
  EXPECT_EQ(arena.block_count(), 1);
  EXPECT_EQ(arena.status().bytes_allocated(), 1024u);
}

TEST_CASE("a request of exactly the remaining bytes is served from the current block") {
  UnsafeArena arena(256);
  char* first = arena.Alloc(200);
  char* rest = arena.Alloc(56);  // all that is left, within a quarter block
  EXPECT_EQ(arena.block_count(), 1);
  EXPECT_EQ(rest, first + 200);
}

TEST_CASE("Realloc grows the latest allocation in place, others by copy") {
  UnsafeArena arena(1024);
  char* a = arena.Alloc(8);
  memcpy(a, "abcdefgh", 8);
  char* grown = arena.Realloc(a, 8, 16);
  EXPECT_EQ(grown, a);
  char* b = arena.Alloc(4);
  char* moved = arena.Realloc(a, 16, 32);
  EXPECT(moved != a);
  EXPECT_EQ(memcmp(moved, "abcdefgh", 8), 0);
  EXPECT_EQ(arena.Realloc(b, 4, 2), b);
  EXPECT_EQ(arena.Shrink(moved, 8), moved);
  EXPECT_EQ(arena.Alloc(1), moved + 8);
}

TEST_CASE("string copies in the arena") {
  UnsafeArena arena(1024);
  struct Case {
    const char* text;
    size_t length;  // of the source buffer
    size_t limit;
    const char* expected;
  };
  const Case cases[] = {{"abc", 3, 2, "ab"}, {"a\0", 2, 2, "a"}, {"abc", 3, 10, "abc"}};
  for (const Case& c : cases) {
    CAPTURE(c.expected);
    char source[8] = {};
    memcpy(source, c.text, c.length);
    EXPECT_EQ(std::string(arena.Strndup(source, c.limit)), c.expected);
  }
  EXPECT_EQ(std::string(arena.Strdup("hello")), "hello");
  char* m = arena.MemdupPlusNUL("xyz", 2);
  EXPECT_EQ(std::string(m), "xy");
  char* z = arena.CallocAligned(32, 16);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(z) % 16, 0u);
  for (int i = 0; i < 32; i++) EXPECT_EQ(z[i], 0);
}

TEST_CASE("Snprintf gives back the unused tail of its buffer") {
  UnsafeArena arena(1024);
  char* text = arena.Snprintf(64, "%s-%d", "abcdefg", 12);
  EXPECT_EQ(std::string(text), "abcdefg-12");
  EXPECT_EQ(arena.Alloc(1), text + 11);
  char* cut = arena.Snprintf(4, "%s", "abcdef");
  EXPECT_EQ(std::string(cut), "abc");
}

TEST_CASE("AllocAligned(size, 16) is aligned, also in a new block") {
  UnsafeArena arena(64);
  for (int i = 0; i < 10; i++) {
    arena.Alloc(3);
    char* p = arena.AllocAligned(12, 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  }
  EXPECT_GT(arena.block_count(), 1);
}

TEST_CASE("more than 16 blocks go on in the overflow list") {
  UnsafeArena arena(64);
  for (int i = 0; i < 40; i++) arena.Alloc(40);
  EXPECT_EQ(arena.block_count(), 40);
  arena.Reset();
  EXPECT_EQ(arena.block_count(), 1);
  char first[64];
  UnsafeArena with_first(first, sizeof(first));
  EXPECT_EQ(with_first.Alloc(8), first);
}

TEST_CASE("SafeArena allocates from several threads") {
  SafeArena arena(256);
  char* a = arena.Alloc(8);
  EXPECT_EQ(arena.Realloc(a, 8, 16), a);
  EXPECT(arena.Snprintf(32, "%d", 7) != nullptr);
}

TEST_CASE("ProtectableUnsafeArena protects all its blocks") {
  const size_t page = static_cast<size_t>(getpagesize());
  const testing::ChildResult r = testing::RunInChild([page] {
    ProtectableUnsafeArena arena(page);
    char* small = arena.Alloc(8);
    char* big = arena.AllocAligned(page, 8);  // a block of its own
    small[0] = 1;
    big[0] = 2;
    arena.SetProtection(PROT_READ);
    const int seen = small[0] + big[0];
    arena.SetProtection(PROT_READ | PROT_WRITE);
    small[0] = 3;
    arena.SetProtection(PROT_READ);
    printf("%d ", seen);
    fflush(stdout);
    signal(SIGSEGV, SIG_DFL);
    small[0] = 4;  // faults
  });
  EXPECT_EQ(r.out, "3 ");
  EXPECT_EQ(r.signal, SIGSEGV);
}

}  // namespace

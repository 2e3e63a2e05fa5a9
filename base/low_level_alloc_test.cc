#include "base/low_level_alloc.h"

#include <stdint.h>
#include <string.h>

#include <signal.h>

#include <random>
#include <thread>
#include <vector>

#include "base/malloc_hook.h"
#include "testing/death.h"

namespace {

TEST_CASE("blocks are 32-byte aligned, usable whole, and null for 0 bytes") {
  EXPECT_EQ(LowLevelAlloc::Alloc(0), nullptr);
  struct Case {
    size_t size;
  } cases[] = {{1}, {31}, {32}, {351}, {4096}, {65536}, {1 << 20}};
  for (const Case& c : cases) {
    CAPTURE(c.size);
    char* p = static_cast<char*>(LowLevelAlloc::Alloc(c.size));
    REQUIRE(p != nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    memset(p, 0x5A, c.size);
    LowLevelAlloc::Free(p);
  }
  LowLevelAlloc::Free(nullptr);
}

TEST_CASE("freed neighbours merge so that a larger block fits in their place") {
  void* a = LowLevelAlloc::Alloc(1000);
  void* b = LowLevelAlloc::Alloc(1000);
  void* c = LowLevelAlloc::Alloc(1000);
  REQUIRE(a != nullptr);
  LowLevelAlloc::Free(a);
  LowLevelAlloc::Free(b);
  // a and b (1024 + 1024 bytes with headers) hold a block of 2000 bytes.
  void* big = LowLevelAlloc::Alloc(2000);
  EXPECT_EQ(big, a);
  LowLevelAlloc::Free(big);
  LowLevelAlloc::Free(c);
}

TEST_CASE("threads allocating and freeing at once get disjoint blocks") {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      std::mt19937 rng(t);
      std::vector<std::pair<unsigned char*, size_t>> live;
      for (int i = 0; i < 2000; ++i) {
        if (live.empty() || rng() % 3 != 0) {
          const size_t size = 1 + rng() % 700;
          auto* p = static_cast<unsigned char*>(LowLevelAlloc::Alloc(size));
          memset(p, t, size);
          live.emplace_back(p, size);
        } else {
          auto [p, size] = live.back();
          live.pop_back();
          for (size_t k = 0; k < size; ++k) {
            if (p[k] != t) FAIL_CHECK("block overwritten by another thread");
          }
          LowLevelAlloc::Free(p);
        }
      }
      for (auto [p, size] : live) LowLevelAlloc::Free(p);
    });
  }
  for (auto& t : threads) t.join();
}

TEST_CASE("freeing what Alloc did not return, or twice, is fatal") {
  EXPECT_DEATH(
      {
        alignas(32) char fake[64] = {};
        LowLevelAlloc::Free(fake + 32);
      },
      "failed: bad magic number in Free()");
  EXPECT_DEATH(
      {
        void* p = LowLevelAlloc::Alloc(10);
        LowLevelAlloc::Free(p);
        LowLevelAlloc::Free(p);
      },
      "failed: bad magic number in Free()");
}

// The four words of a block header, 32 bytes below the block.
struct Header {
  uintptr_t size;
  uintptr_t magic;
  void* arena;
  void* padding;
};

const Header* HeaderOf(const void* block) {
  return reinterpret_cast<const Header*>(static_cast<const char*>(block) - 32);
}

TEST_CASE("a block's header lies 32 bytes below it with the allocated magic") {
  LowLevelAlloc::Arena* arena = LowLevelAlloc::NewArena(0, LowLevelAlloc::DefaultArena());
  void* p = LowLevelAlloc::AllocWithArena(1, arena);
  const Header* h = HeaderOf(p);
  EXPECT_EQ(h->size, 64u);  // 1 byte and the header, rounded to 32, at least 64
  EXPECT_EQ(h->magic, 0x4c833e95u ^ reinterpret_cast<uintptr_t>(h));
  EXPECT_EQ(h->arena, arena);
  // A 100-byte request takes 160 bytes.
  void* q = LowLevelAlloc::AllocWithArena(100, arena);
  EXPECT_EQ(HeaderOf(q)->size, 160u);
  LowLevelAlloc::Free(p);
  LowLevelAlloc::Free(q);
  EXPECT(LowLevelAlloc::DeleteArena(arena));
}

TEST_CASE("a block whose remainder would be under 64 bytes is handed out whole") {
  LowLevelAlloc::Arena* arena = LowLevelAlloc::NewArena(0, LowLevelAlloc::DefaultArena());
  // A fresh region is 16 pages; leave exactly 96 bytes of it free, then
  // ask for a block of 64: the 32 left over stay with it.
  const size_t region = 16 * static_cast<size_t>(getpagesize());
  void* big = LowLevelAlloc::AllocWithArena(region - 96 - 32, arena);
  EXPECT_EQ(HeaderOf(big)->size, region - 96);
  void* small = LowLevelAlloc::AllocWithArena(20, arena);
  EXPECT_EQ(HeaderOf(small)->size, 96u);
  EXPECT_EQ(static_cast<char*>(small), static_cast<char*>(big) + region - 96);
  LowLevelAlloc::Free(small);
  LowLevelAlloc::Free(big);
  EXPECT(LowLevelAlloc::DeleteArena(arena));
}

TEST_CASE("freed small blocks rejoin their region before the arena maps more") {
  LowLevelAlloc::Arena* arena = LowLevelAlloc::NewArena(0, LowLevelAlloc::DefaultArena());
  const size_t region = 16 * static_cast<size_t>(getpagesize());
  struct Case {
    size_t request;  // small blocks of this many bytes
    int count;
  } cases[] = {{1, 100}, {200, 40}, {64, 5}};
  for (const Case& c : cases) {
    CAPTURE(c.request);
    std::vector<void*> blocks;
    for (int i = 0; i < c.count; ++i) {
      blocks.push_back(LowLevelAlloc::AllocWithArena(c.request, arena));
    }
    for (void* p : blocks) LowLevelAlloc::Free(p);
    // The whole region fits only if every small block merged back into it.
    void* whole = LowLevelAlloc::AllocWithArena(region - 32, arena);
    EXPECT_EQ(HeaderOf(whole)->size, region);
    EXPECT_EQ(whole, blocks.front());
    LowLevelAlloc::Free(whole);
  }
  EXPECT(LowLevelAlloc::DeleteArena(arena));
}

TEST_CASE("an arena is deleted only when every block is back") {
  LowLevelAlloc::Arena* arena = LowLevelAlloc::NewArena(0, LowLevelAlloc::DefaultArena());
  std::mt19937 rng(7);
  std::vector<void*> blocks;
  for (int i = 0; i < 500; ++i) {
    blocks.push_back(LowLevelAlloc::AllocWithArena(1 + rng() % 3000, arena));
  }
  std::shuffle(blocks.begin(), blocks.end(), rng);
  void* last = blocks.back();
  blocks.pop_back();
  for (void* p : blocks) LowLevelAlloc::Free(p);
  EXPECT_FALSE(LowLevelAlloc::DeleteArena(arena));
  // Still usable after the refusal.
  LowLevelAlloc::Free(LowLevelAlloc::AllocWithArena(10, arena));
  LowLevelAlloc::Free(last);
  // Every region coalesced back into whole pages (DeleteArena checks).
  EXPECT(LowLevelAlloc::DeleteArena(arena));
}

TEST_CASE("new arenas keep their records in the static arena that fits their flags") {
  LowLevelAlloc::Arena* signal_safe_1 =
      LowLevelAlloc::NewArena(LowLevelAlloc::kArenaSignalSafe, LowLevelAlloc::DefaultArena());
  LowLevelAlloc::Arena* signal_safe_2 = LowLevelAlloc::NewArena(
      LowLevelAlloc::kArenaSignalSafe | LowLevelAlloc::kArenaCallsHooks,
      LowLevelAlloc::DefaultArena());
  LowLevelAlloc::Arena* unhooked = LowLevelAlloc::NewArena(0, LowLevelAlloc::DefaultArena());
  LowLevelAlloc::Arena* hooked =
      LowLevelAlloc::NewArena(LowLevelAlloc::kArenaCallsHooks, LowLevelAlloc::DefaultArena());
  LowLevelAlloc::Arena* nested = LowLevelAlloc::NewArena(0, unhooked);
  void* const signal_safe_arena = HeaderOf(signal_safe_1)->arena;
  void* const unhooked_arena = HeaderOf(unhooked)->arena;
  EXPECT_EQ(HeaderOf(signal_safe_2)->arena, signal_safe_arena);
  EXPECT_NE(signal_safe_arena, unhooked_arena);
  EXPECT_NE(signal_safe_arena, static_cast<void*>(LowLevelAlloc::DefaultArena()));
  EXPECT_NE(unhooked_arena, static_cast<void*>(LowLevelAlloc::DefaultArena()));
  EXPECT_EQ(HeaderOf(hooked)->arena, LowLevelAlloc::DefaultArena());
  EXPECT_EQ(HeaderOf(nested)->arena, unhooked);
  for (LowLevelAlloc::Arena* a : {nested, signal_safe_1, signal_safe_2, unhooked, hooked}) {
    EXPECT(LowLevelAlloc::DeleteArena(a));
  }
}

int news = 0;
int deletes = 0;
void CountNew(const void*, size_t) { ++news; }
void CountDelete(const void*) { ++deletes; }

TEST_CASE("only arenas that call hooks run the new and delete hooks") {
  LowLevelAlloc::Arena* quiet = LowLevelAlloc::NewArena(0, LowLevelAlloc::DefaultArena());
  LowLevelAlloc::Arena* loud =
      LowLevelAlloc::NewArena(LowLevelAlloc::kArenaCallsHooks, LowLevelAlloc::DefaultArena());
  news = deletes = 0;
  REQUIRE(MallocHook::AddNewHook(&CountNew));
  REQUIRE(MallocHook::AddDeleteHook(&CountDelete));
  LowLevelAlloc::Free(LowLevelAlloc::AllocWithArena(10, quiet));
  LowLevelAlloc::Free(LowLevelAlloc::AllocWithArena(10, loud));
  LowLevelAlloc::Free(LowLevelAlloc::Alloc(10));
  EXPECT(MallocHook::RemoveNewHook(&CountNew));
  EXPECT(MallocHook::RemoveDeleteHook(&CountDelete));
  EXPECT_EQ(news, 2);
  EXPECT_EQ(deletes, 2);
  EXPECT(LowLevelAlloc::DeleteArena(quiet));
  EXPECT(LowLevelAlloc::DeleteArena(loud));
}

LowLevelAlloc::Arena* handler_arena;
volatile sig_atomic_t handler_blocks = 0;

void AllocatingHandler(int) {
  void* p = LowLevelAlloc::AllocWithArena(48, handler_arena);
  if (p != nullptr) handler_blocks = handler_blocks + 1;
  LowLevelAlloc::Free(p);
}

TEST_CASE("a signal-safe arena can be used from a signal handler") {
  handler_arena =
      LowLevelAlloc::NewArena(LowLevelAlloc::kArenaSignalSafe, LowLevelAlloc::DefaultArena());
  struct sigaction action = {};
  action.sa_handler = &AllocatingHandler;
  struct sigaction old;
  REQUIRE(sigaction(SIGUSR2, &action, &old) == 0);
  for (int i = 0; i < 200; ++i) {
    void* p = LowLevelAlloc::AllocWithArena(16 + i, handler_arena);
    raise(SIGUSR2);
    LowLevelAlloc::Free(p);
  }
  sigaction(SIGUSR2, &old, nullptr);
  EXPECT_EQ(handler_blocks, 200);
  EXPECT(LowLevelAlloc::DeleteArena(handler_arena));
}

TEST_CASE("misuse of arenas is fatal with its reason") {
  EXPECT_DEATH(LowLevelAlloc::AllocWithArena(10, nullptr),
               "Check arena != 0 failed: must pass a valid arena");
  EXPECT_DEATH(LowLevelAlloc::NewArena(0, nullptr),
               "Check meta_data_arena != 0 failed: must pass a valid arena");
  EXPECT_DEATH(LowLevelAlloc::DeleteArena(LowLevelAlloc::DefaultArena()),
               "failed: may not delete default arena");
  EXPECT_DEATH(LowLevelAlloc::Alloc(~size_t{0} - 10),
               "Check sum >= a failed: LowLevelAlloc arithmetic overflow");
}

}  // namespace

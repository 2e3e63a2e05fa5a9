#include "base/low_level_alloc.h"

#include <stdint.h>
#include <string.h>

#include <random>
#include <thread>
#include <vector>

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

}  // namespace

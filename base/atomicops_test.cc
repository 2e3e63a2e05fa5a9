#include "base/atomicops.h"

#include <unistd.h>

#include <climits>
#include <thread>
#include <vector>

#include "testing/test.h"

namespace {

using namespace base::subtle;

TEST_CASE("compare-and-swap returns the value found and swaps only on a match") {
  Atomic32 w32 = 5;
  EXPECT_EQ(NoBarrier_CompareAndSwap(&w32, 4, 9), 5);
  EXPECT_EQ(w32, 5);
  EXPECT_EQ(Acquire_CompareAndSwap(&w32, 5, 9), 5);
  EXPECT_EQ(w32, 9);
  EXPECT_EQ(base::subtle::Release_CompareAndSwap(&w32, 9, -1), 9);
  EXPECT_EQ(w32, -1);

  AtomicWord w64 = int64_t{1} << 40;
  EXPECT_EQ(NoBarrier_CompareAndSwap(&w64, 0, 1), int64_t{1} << 40);
  EXPECT_EQ(w64, int64_t{1} << 40);
  EXPECT_EQ(base::subtle::Release_CompareAndSwap(&w64, int64_t{1} << 40, 7), int64_t{1} << 40);
  EXPECT_EQ(w64, 7);
  EXPECT_EQ(::Release_CompareAndSwap(&w64, 7, 8), 7);
  EXPECT_EQ(w64, 8);
}

TEST_CASE("increment returns the new value and wraps in two's complement") {
  struct Case {
    Atomic32 start, increment, result;
  } cases[] = {
      {10, 5, 15},
      {10, -3, 7},
      {INT_MAX, 1, INT_MIN},
      {INT_MIN, -1, INT_MAX},
  };
  for (const Case& c : cases) {
    CAPTURE(c.start);
    CAPTURE(c.increment);
    Atomic32 w = c.start;
    EXPECT_EQ(NoBarrier_AtomicIncrement(&w, c.increment), c.result);
    EXPECT_EQ(w, c.result);
    w = c.start;
    EXPECT_EQ(Barrier_AtomicIncrement(&w, c.increment), c.result);
  }
  AtomicWord w = INT64_MAX;
  EXPECT_EQ(NoBarrier_AtomicIncrement(&w, 1), INT64_MIN);
  EXPECT_EQ(Barrier_AtomicIncrement(&w, -2), INT64_MAX - 1);
}

TEST_CASE("exchange, loads and stores move the values they name") {
  Atomic32 w32 = 1;
  EXPECT_EQ(NoBarrier_AtomicExchange(&w32, 2), 1);
  NoBarrier_Store(&w32, 3);
  EXPECT_EQ(NoBarrier_Load(&w32), 3);
  base::subtle::Release_Store(&w32, 4);
  EXPECT_EQ(base::subtle::Acquire_Load(&w32), 4);
  Acquire_Store(&w32, 5);
  EXPECT_EQ(Release_Load(&w32), 5);
  ::Release_Store(&w32, 6);
  EXPECT_EQ(::Acquire_Load(&w32), 6);

  AtomicWord w64 = 1;
  EXPECT_EQ(NoBarrier_AtomicExchange(&w64, 2), 1);
  EXPECT_EQ(Barrier_AtomicExchange(&w64, 3), 2);
  EXPECT_EQ(Acquire_AtomicExchange(&w64, 4), 3);
  NoBarrier_Store(&w64, 5);
  base::subtle::Release_Store(&w64, 6);
  EXPECT_EQ(base::subtle::Acquire_Load(&w64), 6);
  EXPECT_EQ(NoBarrier_Load(&w64), 6);
  MemoryBarrier();
}

TEST_CASE("concurrent increments lose no update") {
  Atomic32 counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&counter] {
      for (int i = 0; i < 100000; ++i) NoBarrier_AtomicIncrement(&counter, 1);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 400000);
}

}  // namespace

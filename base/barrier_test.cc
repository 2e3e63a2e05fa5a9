#include "base/barrier.h"

#include <atomic>
#include <thread>
#include <vector>

#include "testing/death.h"

namespace {

TEST_CASE("all threads leave a barrier after the last arrives; one returns true") {
  const int kThreads = 8;
  for (int round = 0; round < 20; ++round) {
    auto* barrier = new Barrier(kThreads);
    std::atomic<int> arrived{0};
    std::atomic<int> early{0};
    std::atomic<int> last{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&] {
        arrived++;
        const bool is_last = barrier->Block();
        if (arrived.load() != kThreads) early++;
        if (is_last) {
          last++;
          delete barrier;
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(early.load(), 0);
    EXPECT_EQ(last.load(), 1);
  }
}

TEST_CASE("a barrier of one returns at once, true") {
  Barrier barrier(1);
  EXPECT(barrier.Block());
}

TEST_CASE("blocking more often than the barrier's count is fatal") {
  EXPECT_DEATH(
      {
        Barrier barrier(1);
        barrier.Block();
        barrier.Block();
      },
      "Check failed: this->num_to_block_ >= 0 Block() called too many times.  "
      "num_to_block_=-1 out of total=0");
}

}  // namespace

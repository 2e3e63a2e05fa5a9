#include "base/blocking_counter.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "testing/death.h"

namespace {

TEST_CASE("Wait returns once every event has happened") {
  const int kEvents = 8;
  BlockingCounter counter(kEvents);
  std::atomic<int> done{0};
  std::atomic<int> last{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kEvents; ++i) {
    threads.emplace_back([&] {
      done++;
      if (counter.DecrementCount()) last++;
    });
  }
  counter.Wait();
  EXPECT_EQ(done.load(), kEvents);
  for (auto& t : threads) t.join();
  EXPECT_EQ(last.load(), 1);
}

TEST_CASE("a counter starting at zero does not block") {
  BlockingCounter counter(0);
  counter.Wait();
}

TEST_CASE("misuse of a counter is fatal") {
  EXPECT_DEATH(
      {
        BlockingCounter counter(1);
        counter.DecrementCount();
        counter.DecrementCount();
      },
      "Check failed: count_ >= 0 BlockingCounter::DecrementCount() called too "
      "many times.  count=-1");
  EXPECT_DEATH(
      {
        BlockingCounter counter(1);
        std::thread first([&] { counter.Wait(); });
        first.detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        counter.Wait();
      },
      "Check failed: num_waiting_ == 0 ");
}

}  // namespace

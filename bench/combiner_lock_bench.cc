// The combining lock beside a standard mutex guarding the same short
// critical section: one thread alone, and four threads at once.
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/harness.h"
#include "thread/combiner_lock.h"

namespace {

using bench::Compare;

struct Counter {
  int64_t value = 0;  // guarded by the lock of the case
};

long Add(Counter* c) { return ++c->value; }

// Runs op iterations times, split over threads.
template <typename Op>
void OnThreads(int threads, int64_t iterations, const Op& op) {
  std::vector<std::thread> crew;
  for (int t = 0; t < threads; ++t) {
    crew.emplace_back([&, t] {
      const int64_t share = iterations / threads + (t < iterations % threads ? 1 : 0);
      for (int64_t i = 0; i < share; ++i) op();
    });
  }
  for (std::thread& th : crew) th.join();
}

}  // namespace

int main() {
  for (int threads : {1, 4}) {
    thread::internal::CombinerLock combiner;
    std::mutex mu;
    Counter a;
    Counter b;
    char name[64];
    snprintf(name, sizeof(name), "counter add, %d thread%s", threads, threads == 1 ? "" : "s");
    Compare(
        name, 0,
        [&](int64_t n) { OnThreads(threads, n, [&] { combiner.ExecuteLocked(&Add, &a); }); },
        [&](int64_t n) {
          OnThreads(threads, n, [&] {
            std::lock_guard<std::mutex> l(mu);
            Add(&b);
          });
        });
  }
  return 0;
}

// Per-CPU counters in slow mode, the mode every process runs in on a
// kernel without restartable sequences: AtomicIncrement (two signal-mask
// system calls around a per-CPU spin lock) beside one atomic fetch_add on
// a shared word, single-threaded and with every CPU incrementing. Then the
// per-core byte log: 32-byte records written beside a memcpy of the same
// bytes into a buffer.
#include <string.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "base/base_log.h"
#include "base/percpu.h"
#include "base/sysinfo.h"
#include "base/tavrel_initializer.h"
#include "bench/harness.h"

namespace {

using base::subtle::percpu::AtomicIncrement;
using base::subtle::percpu::Handle;
using bench::Compare;

// Runs body(iterations / threads) on each of threads threads at once.
void OnThreads(int threads, int64_t iterations,
               const std::function<void(int64_t)>& body) {
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] { body(iterations / threads); });
  }
  for (std::thread& w : workers) w.join();
}

}  // namespace

int main() {
  const Handle counter = base::subtle::percpu::AllocHandle();
  std::atomic<int64_t> shared{0};
  std::printf("per-CPU mode: %s\n",
              base::subtle::percpu::IsFast() ? "fast (restartable sequences)"
                                             : "slow (per-CPU locks, signals blocked)");

  Compare(
      "AtomicIncrement vs fetch_add, 1 thread", 0,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) AtomicIncrement(counter, 1);
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) shared.fetch_add(1);
      });

  const int threads = NumCPUs();
  bench::Options many;
  many.min_repetition_ms = 100;
  Compare(
      "AtomicIncrement vs fetch_add, " + std::to_string(threads) + " threads", 0,
      [&](int64_t n) {
        OnThreads(threads, n, [&](int64_t m) {
          for (int64_t i = 0; i < m; ++i) AtomicIncrement(counter, 1);
        });
      },
      [&](int64_t n) {
        OnThreads(threads, n, [&](int64_t m) {
          for (int64_t i = 0; i < m; ++i) shared.fetch_add(1);
        });
      },
      many);

  // Core ids come from the per-CPU map that start-up makes; in overwrite
  // mode the log never refuses a write.
  REQUIRE_MODULE_INITIALIZED(cpuid);
  base::BaseLog log(64, 1);
  char record[32];
  memset(record, 7, sizeof(record));
  std::vector<char> sink(1 << 20);
  size_t at = 0;
  Compare(
      "BaseLog 32-byte record write vs memcpy", 32,
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          void* p = log.StartWrite(sizeof(record));
          if (p == nullptr) continue;
          memcpy(p, record, sizeof(record));
          log.EndWrite(p, sizeof(record));
        }
      },
      [&](int64_t n) {
        for (int64_t i = 0; i < n; ++i) {
          memcpy(&sink[at], record, sizeof(record));
          at = (at + sizeof(record)) & (sink.size() - 1);
          bench::ClobberMemory();
        }
      });
  bench::Result writes = bench::Measure([&](int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
      void* p = log.StartWrite(sizeof(record));
      if (p == nullptr) continue;
      memcpy(p, record, sizeof(record));
      log.EndWrite(p, sizeof(record));
    }
  });
  std::printf("BaseLog writes per second per thread: %.1f million (failed writes: %ld)\n",
              1e3 / writes.median_ns, log.OutOfSpaceCount());
  return 0;
}

// What reading a typed flag costs once its cache is filled: base::GetFlag
// on bool and int32 flag objects, beside a plain acquire load of a
// std::atomic word, which is the least such a read can cost.
#include <atomic>
#include <cstdint>

#include "base/commandlineflag.h"
#include "base/commandlineflags.h"
#include "bench/harness.h"

DEFINE_FLAG(bool, bench_bool, true, "a typed bool flag");
DEFINE_FLAG(int32, bench_int, 17, "a typed int32 flag");

namespace {

std::atomic<uint64_t> baseline_word{17};

// Reads a value n times and keeps the sum alive.
template <typename Read>
void ReadLoop(int64_t n, Read read) {
  int64_t sum = 0;
  for (int64_t i = 0; i < n; ++i) sum += read();
  bench::DoNotOptimize(sum);
}

}  // namespace

int main() {
  // The first reads create the values and fill the cached words.
  bench::DoNotOptimize(base::GetFlag(FLAGS_bench_bool));
  bench::DoNotOptimize(base::GetFlag(FLAGS_bench_int));

  const auto atomic_load = [](int64_t n) {
    ReadLoop(n, [] {
      return static_cast<int64_t>(
          baseline_word.load(std::memory_order_acquire));
    });
  };
  bench::Compare(
      "GetFlag(bool flag object)", 0,
      [](int64_t n) {
        ReadLoop(n, [] {
          return static_cast<int64_t>(base::GetFlag(FLAGS_bench_bool));
        });
      },
      atomic_load);
  bench::Compare(
      "GetFlag(int32 flag object)", 0,
      [](int64_t n) {
        ReadLoop(n, [] {
          return static_cast<int64_t>(base::GetFlag(FLAGS_bench_int));
        });
      },
      atomic_load);
  return 0;
}

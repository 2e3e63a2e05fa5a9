// A small benchmark harness: each case runs our implementation beside a
// baseline in the same process, interleaving their repetitions so that both
// see the same machine, and prints the median time per operation of each,
// their spread, the throughput when the case names a byte count, and the
// ratio ours / baseline (below 1 means ours is faster).
//
//   bench::Compare("crc32c 4 KiB", 4096,
//                  [&](int64_t n) { for (...) DoNotOptimize(Ours(buf)); },
//                  [&](int64_t n) { for (...) DoNotOptimize(Theirs(buf)); });
//
// A body receives the number of operations to run and runs exactly that
// many. Not thread-safe: run cases one after another from main.
//
// With QUARROW_BENCH_SMOKE set in the environment (tools/bench.sh --smoke)
// every case runs once, one operation per side, whatever its options: the
// benchmark runs end to end and its checks that both sides agree still
// hold, but its figures mean nothing.
#ifndef BENCH_HARNESS_H_
#define BENCH_HARNESS_H_

#include <cstdint>
#include <functional>
#include <string>

namespace bench {

using Body = std::function<void(int64_t iterations)>;

struct Result {
  double median_ns = 0;  // per operation
  double spread = 0;     // (slowest - fastest) / median over the repetitions
  int64_t iterations = 0;  // per repetition
};

struct Options {
  int repetitions = 11;
  double min_repetition_ms = 25;  // each repetition runs at least this long
};

// Measures body alone.
Result Measure(const Body& body, const Options& options = Options());

// Measures ours and baseline, interleaved, prints one line and returns the
// ratio of the medians (ours / baseline). bytes_per_op > 0 adds MB/s.
double Compare(const std::string& name, int64_t bytes_per_op, const Body& ours,
               const Body& baseline, const Options& options = Options());

// Prints a case without a baseline.
void Report(const std::string& name, int64_t bytes_per_op, const Body& body,
            const Options& options = Options());

// True when the figures are not meant to be read (QUARROW_BENCH_SMOKE).
bool SmokeMode();

// Ends the benchmark with status 1, after a line naming what ours and the
// baseline disagreed on, unless they computed the same result.
void ExpectSame(bool same, const std::string& what);

// Keeps the compiler from dropping a computed value.
template <typename T>
inline void DoNotOptimize(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

// Keeps the compiler from caching memory across this point.
inline void ClobberMemory() { asm volatile("" : : : "memory"); }

}  // namespace bench

#endif  // BENCH_HARNESS_H_

// Benchmark cases that also report heap allocations per operation. A
// benchmark that uses this links the allocation counter, which replaces the
// global operator new for the whole executable.
#ifndef BENCH_ALLOCATIONS_H_
#define BENCH_ALLOCATIONS_H_

#include <cstdint>

#include "bench/harness.h"

namespace bench {

// Heap allocations per operation of body, over a separate run of ops.
double AllocationsPerOp(const Body& body, int64_t ops);

// Compare, then a line with each side's allocations per operation over
// count_ops operations.
void CompareWithAllocations(const char* name, const Body& ours, const Body& baseline,
                            int64_t count_ops, const Options& options = Options());

}  // namespace bench

#endif  // BENCH_ALLOCATIONS_H_

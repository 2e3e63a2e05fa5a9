#include "bench/allocations.h"

#include <stdio.h>

#include "testing/allocation_counter.h"

namespace bench {

double AllocationsPerOp(const Body& body, int64_t ops) {
  const int64_t before = testing::AllocationCount();
  body(ops);
  return static_cast<double>(testing::AllocationCount() - before) / static_cast<double>(ops);
}

void CompareWithAllocations(const char* name, const Body& ours, const Body& baseline,
                            int64_t count_ops, const Options& options) {
  Compare(name, 0, ours, baseline, options);
  printf("    allocations/op: ours %.3f, baseline %.3f\n", AllocationsPerOp(ours, count_ops),
         AllocationsPerOp(baseline, count_ops));
}

}  // namespace bench

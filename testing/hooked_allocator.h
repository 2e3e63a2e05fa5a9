// The global operator new and delete of base_test (testing/hooked_allocator.cc):
// they count allocations, and in processes started with
// QUARROW_TEST_HOOKED_NEW in the environment they report every block to the
// allocation hooks, as the heap leak checker needs.
//
//   const int64_t before = testing::GlobalNewCount();
//   ...
//   EXPECT_EQ(testing::GlobalNewCount(), before);   // nothing allocated
#ifndef TESTING_HOOKED_ALLOCATOR_H_
#define TESTING_HOOKED_ALLOCATOR_H_

#include <stdint.h>

namespace testing {

// Calls of the global operator new (all forms) in the process so far.
int64_t GlobalNewCount();

}  // namespace testing

#endif  // TESTING_HOOKED_ALLOCATOR_H_

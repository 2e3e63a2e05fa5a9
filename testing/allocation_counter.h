// Counts the calling thread's calls of the global operator new and delete,
// for tests that pin down how often code allocates or frees:
//
//   const int64_t before = testing::AllocationCount();
//   std::string s = StrCat(a, b, c);
//   EXPECT_EQ(testing::AllocationCount() - before, 1);
//
// It replaces the global operator new and delete (plain malloc and free
// underneath) of the test binaries that link the testing_allocation_counter
// library (quarrow_library's TEST_DEPS); other binaries keep the standard
// ones.
#ifndef TESTING_ALLOCATION_COUNTER_H_
#define TESTING_ALLOCATION_COUNTER_H_

#include <stdint.h>

namespace testing {

// Calls of operator new (and new[]) made by this thread so far.
int64_t AllocationCount();

// Calls of operator delete (and delete[]) with a non-null pointer made by
// this thread so far.
int64_t DeallocationCount();

}  // namespace testing

#endif  // TESTING_ALLOCATION_COUNTER_H_

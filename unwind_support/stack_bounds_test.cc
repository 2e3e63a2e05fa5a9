#include "unwind_support/stack_bounds.h"

#include <sys/auxv.h>

#include <thread>

#include "testing/test.h"

namespace {

TEST_CASE("the main thread's bounds hold its frames once start-up computed them") {
  libunwind_init_main_stack_limits();
  uintptr_t low = 0, high = 0;
  libunwind_get_thread_stack_low_high(&low, &high);
  const uintptr_t frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  EXPECT_LT(low, frame);
  EXPECT_GT(high, frame);
  // The top lies above the program name the kernel put at the stack's top.
  EXPECT_GT(high + 8, getauxval(AT_EXECFN));
  EXPECT_EQ((high + 8) % 4096, 0u);
  // Computing again changes nothing.
  libunwind_init_main_stack_limits();
  uintptr_t low2 = 0, high2 = 0;
  libunwind_get_thread_stack_low_high(&low2, &high2);
  EXPECT_EQ(low2, low);
  EXPECT_EQ(high2, high);
}

TEST_CASE("a created thread's upper bound lies just above its frames") {
  uintptr_t low = 1, high = 0, frame = 0;
  std::thread t([&] {
    libunwind_get_thread_stack_low_high(&low, &high);
    frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  });
  t.join();
  EXPECT_LT(low, frame);
  EXPECT_GT(high, frame);
  EXPECT_LT(high - frame, 1u << 20);
}

}  // namespace

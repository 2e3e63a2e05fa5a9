#include "unwind_support/stack_bounds.h"

#include <pthread.h>
#include <sys/auxv.h>
#include <sys/resource.h>

#include <thread>

#include "testing/fresh_process.h"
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

TEST_CASE("a created thread's bounds are its stack block without the guard area") {
  libunwind_init_main_stack_limits();
  struct Case {
    size_t stack;
    size_t guard;
  };
  const Case cases[] = {{1 << 20, 4096}, {256 << 10, 64 << 10}};
  for (const Case& c : cases) {
    CAPTURE(c.guard);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, c.stack);
    pthread_attr_setguardsize(&attr, c.guard);
    struct Result {
      uintptr_t fields[3];
      uintptr_t low, high, attr_low, attr_size;
    } r = {};
    pthread_t thread;
    REQUIRE(pthread_create(
                &thread, &attr,
                [](void* arg) -> void* {
                  Result* r = static_cast<Result*>(arg);
                  libunwind_get_thread_stack_low_high(&r->low, &r->high);
                  libunwind_get_thread_stack_limits(r->fields);
                  pthread_attr_t self;
                  pthread_getattr_np(pthread_self(), &self);
                  void* addr;
                  size_t size;
                  pthread_attr_getstack(&self, &addr, &size);
                  pthread_attr_destroy(&self);
                  r->attr_low = reinterpret_cast<uintptr_t>(addr);
                  r->attr_size = size;
                  return nullptr;
                },
                &r) == 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    // The usable stack the C library reports starts above the guard area.
    EXPECT_EQ(r.low, r.attr_low);
    EXPECT_EQ(r.high, r.attr_low + r.attr_size - 8);
    EXPECT_EQ(r.fields[0], 0u);
    EXPECT_EQ(r.fields[1], r.low);
    EXPECT_EQ(r.fields[2], r.high);
  }
  uintptr_t fields[3];
  libunwind_get_thread_stack_limits(fields);
  EXPECT_EQ(fields[0], 1u);  // the test runs on the main thread
}

TEST_CASE("with an unlimited stack size the main stack's low bound stays 0") {
  if (!::testing::RunningInFreshProcess(
          "with an unlimited stack size the main stack's low bound stays 0")) {
    return;
  }
  rlimit limit;
  REQUIRE(getrlimit(RLIMIT_STACK, &limit) == 0);
  if (limit.rlim_max != RLIM_INFINITY) return;  // cannot be raised here
  limit.rlim_cur = RLIM_INFINITY;
  REQUIRE(setrlimit(RLIMIT_STACK, &limit) == 0);
  libunwind_init_main_stack_limits();
  uintptr_t low = 1, high = 0;
  libunwind_get_thread_stack_low_high(&low, &high);
  EXPECT_EQ(low, 0u);
  EXPECT_GT(high, reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
}

}  // namespace

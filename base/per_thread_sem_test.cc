#include "base/per_thread_sem.h"

#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/time/time.h"
#include "testing/test.h"

namespace {

using base::internal::PerThreadSem;
using base::subtle::CurrentThreadIdentity;
using base::subtle::ThreadIdentity;
using corevane::api::base::KernelTimeout;

KernelTimeout InMillis(int ms) {
  timeval now;
  gettimeofday(&now, nullptr);
  return KernelTimeout(base::TimeFromTimeval(now) + base::Milliseconds(ms));
}

TEST_CASE("a post before the wait makes the wait return at once") {
  ThreadIdentity* me = CurrentThreadIdentity(true);
  PerThreadSem::Post(me);
  EXPECT(PerThreadSem::Wait(KernelTimeout::Never()));
}

TEST_CASE("a wait whose deadline has passed times out unless a post waits") {
  ThreadIdentity* me = CurrentThreadIdentity(true);
  EXPECT_FALSE(PerThreadSem::Wait(InMillis(-10)));
  EXPECT_FALSE(PerThreadSem::Wait(KernelTimeout(base::FromTimeT(-5))));
  PerThreadSem::Post(me);
  EXPECT(PerThreadSem::Wait(InMillis(-10)));
  EXPECT_FALSE(PerThreadSem::Wait(InMillis(5)));
}

TEST_CASE("posts are counted, one wait per post") {
  ThreadIdentity* me = CurrentThreadIdentity(true);
  PerThreadSem::Post(me);
  PerThreadSem::Post(me);
  EXPECT(PerThreadSem::Wait(InMillis(0)));
  EXPECT(PerThreadSem::Wait(InMillis(0)));
  EXPECT_FALSE(PerThreadSem::Wait(InMillis(0)));
}

TEST_CASE("another thread's post wakes a sleeping waiter") {
  std::atomic<ThreadIdentity*> waiter_identity{nullptr};
  std::atomic<bool> woke{false};
  std::thread waiter([&] {
    waiter_identity = CurrentThreadIdentity(true);
    woke = PerThreadSem::Wait(KernelTimeout::Never());
  });
  while (waiter_identity == nullptr) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(woke.load());
  PerThreadSem::Post(waiter_identity);
  waiter.join();
  EXPECT(woke.load());
}

TEST_CASE("the blocked counter is one higher exactly while inside Wait") {
  Atomic32 blocked = 0;
  std::atomic<ThreadIdentity*> waiter_identity{nullptr};
  std::thread waiter([&] {
    PerThreadSem::SetThreadBlockedCounter(&blocked);
    EXPECT_EQ(PerThreadSem::GetThreadBlockedCounter(), &blocked);
    waiter_identity = CurrentThreadIdentity(true);
    PerThreadSem::Wait(KernelTimeout::Never());
    EXPECT_EQ(base::subtle::NoBarrier_Load(&blocked), 0);
  });
  while (base::subtle::NoBarrier_Load(&blocked) == 0) std::this_thread::yield();
  EXPECT_EQ(base::subtle::NoBarrier_Load(&blocked), 1);
  PerThreadSem::Post(waiter_identity);
  waiter.join();
  EXPECT_EQ(blocked, 0);
}

TEST_CASE("a waiter blocked for more than 60 ticks reports itself idle") {
  std::atomic<ThreadIdentity*> waiter_identity{nullptr};
  std::thread waiter([&] {
    waiter_identity = CurrentThreadIdentity(true);
    EXPECT(PerThreadSem::Wait(KernelTimeout::Never()));
  });
  while (waiter_identity == nullptr) std::this_thread::yield();
  ThreadIdentity* identity = waiter_identity;
  auto* data = &identity->per_thread_sem_data;
  while (base::subtle::NoBarrier_Load(&data->wait_start) == 0) {
    std::this_thread::yield();
  }
  // The wait began at tick 1 (a ticker of 0 counts as 1): idle takes a
  // ticker more than 60 past that.
  for (int tick = 0; tick < 61; ++tick) PerThreadSem::Tick(identity);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(base::subtle::NoBarrier_Load(&data->is_idle), 0);
  PerThreadSem::Tick(identity);  // the 62nd wakes it to notice
  while (base::subtle::NoBarrier_Load(&data->is_idle) == 0) {
    std::this_thread::yield();
  }
  // It went back to sleep; a real post ends the wait and clears the mark.
  PerThreadSem::Post(identity);
  waiter.join();
  EXPECT_EQ(data->is_idle, 0);
  EXPECT_EQ(data->wait_start, 0);
}

}  // namespace

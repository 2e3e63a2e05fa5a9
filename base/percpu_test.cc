// Per-CPU data on this machine's kernel, which has no restartable
// sequences: every operation runs in slow mode. The fast mode is tested
// under the restart emulator in percpu_fast_test.cc.
#include "base/percpu.h"

#include <sched.h>
#include <signal.h>
#include <string.h>
#include <sys/time.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include "base/cycleclock.h"
#include "base/sysinfo.h"
#include "corevane/api/base/affinity.h"
#include "corevane/api/base/testing/on_cpu.h"
#include "testing/death.h"
#include "testing/fresh_process.h"

namespace base {
namespace subtle {
namespace percpu {
namespace {

using corevane::api::base::internal::AllowedCpus;
using corevane::api::base::testing::OnCpu;

int64_t Sum(Handle h) {
  int64_t total = 0;
  for (int cpu = 0; cpu < NumCPUs(); ++cpu) total += *GetPointer(h, cpu);
  return total;
}

TEST_CASE("a thread's first per-CPU operation puts it in slow mode here") {
  std::thread t([] {
    EXPECT_EQ(RseqCpuId(), kCpuIdUninitialized);
    EXPECT_FALSE(IsFast());
    EXPECT_EQ(RseqCpuId(), kCpuIdSlowMode);
    EXPECT_FALSE(IsFast());
  });
  t.join();
}

TEST_CASE("a handle's slots lie 4096 bytes apart, one per CPU") {
  const Handle h = AllocHandle();
  for (int cpu = 0; cpu < NumCPUs(); ++cpu) {
    CAPTURE(cpu);
    EXPECT_EQ(reinterpret_cast<char*>(GetPointer(h, cpu)) -
                  reinterpret_cast<char*>(GetPointer(h, 0)),
              cpu * 4096);
    EXPECT_EQ(*GetPointer(h, cpu), 0);
  }
  EXPECT_EQ(HandleFromInt(IntFromHandle(h)), h);
  EXPECT_EQ(IntFromHandle(h), reinterpret_cast<int64_t>(GetPointer(h, 0)));
  FreeHandle(h);
}

TEST_CASE("the first AllocHandle gives object 0 of a new block and the next 511") {
  if (!testing::RunningInFreshProcess(
          "the first AllocHandle gives object 0 of a new block and the next 511")) {
    return;
  }
  const int64_t first = IntFromHandle(AllocHandle());
  EXPECT_EQ(first % 4096, 0);  // the block starts a fresh mapping
  for (int object = 511; object >= 1; --object) {
    CAPTURE(object);
    EXPECT_EQ(IntFromHandle(AllocHandle()), first + object * 8);
  }
  // The block's 512 objects are used up: the next starts a new block.
  const int64_t next = IntFromHandle(AllocHandle());
  EXPECT_EQ(next % 4096, 0);
  EXPECT_NE(next, first);
  // The groups of a block: object 512 of a block lies a whole group (one
  // page per CPU) after object 0.
  EXPECT_GE(std::abs(next - first), int64_t{NumCPUs()} * 4096);
}

TEST_CASE("a freed handle comes back next, with every slot zero again") {
  const Handle h = AllocHandle();
  for (int cpu = 0; cpu < NumCPUs(); ++cpu) *GetPointer(h, cpu) = 1000 + cpu;
  FreeHandle(h);
  const Handle again = AllocHandle();
  EXPECT_EQ(again, h);
  for (int cpu = 0; cpu < NumCPUs(); ++cpu) EXPECT_EQ(*GetPointer(again, cpu), 0);
  FreeHandle(again);
}

TEST_CASE("freeing a static handle changes nothing") {
  const Handle dynamic = AllocHandle();
  FreeHandle(dynamic);  // the free list's head is now dynamic
  const Handle fixed = StaticAllocHandle();
  FreeHandle(fixed);
  EXPECT_EQ(AllocHandle(), dynamic);
  EXPECT_NE(StaticAllocHandle(), fixed);
  FreeHandle(dynamic);
}

TEST_CASE("the 16385th static handle is fatal") {
  EXPECT_DEATH(
      {
        for (int i = 0; i <= 16384; ++i) StaticAllocHandle();
      },
      "Check idx < max_objects_ failed: percpu-allocator: invalid idx");
}

TEST_CASE("AtomicIncrement adds to the slot of the CPU it returns") {
  const std::vector<int> cpus = AllowedCpus();
  const Handle h = AllocHandle();
  for (int cpu : {cpus.front(), cpus.back()}) {
    CAPTURE(cpu);
    OnCpu(cpu, [&] {
      const int64_t before = *GetPointer(h, cpu);
      EXPECT_EQ(AtomicIncrement(h, 5), cpu);
      EXPECT_EQ(AtomicIncrement(h, -2), cpu);
      EXPECT_EQ(*GetPointer(h, cpu), before + 3);
      EXPECT_EQ(GetCurrentCpu(), cpu);
    });
  }
  FreeHandle(h);
}

TEST_CASE("concurrent increments from many threads add up exactly") {
  const Handle h = AllocHandle();
  const int kThreads = 8, kIncrements = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kIncrements; ++i) {
        const int cpu = AtomicIncrement(h, 1);
        if (cpu < 0 || cpu >= NumCPUs()) FAIL_CHECK("cpu out of range: " << cpu);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(Sum(h), int64_t{kThreads} * kIncrements);
  FreeHandle(h);
}

std::atomic<long> handler_increments{0};
Handle signal_handle;
void IncrementFromHandler(int) {
  AtomicIncrement(signal_handle, 1);
  handler_increments.fetch_add(1, std::memory_order_relaxed);
}

TEST_CASE("signals stay blocked while a CPU's lock is held") {
  // A handler that takes the same lock on the same thread would spin for
  // ever if a signal could arrive inside the critical section.
  signal_handle = AllocHandle();
  handler_increments = 0;
  struct sigaction action = {}, old;
  action.sa_handler = &IncrementFromHandler;
  sigaction(SIGPROF, &action, &old);
  itimerval every = {{0, 50}, {0, 50}};
  setitimer(ITIMER_PROF, &every, nullptr);
  const int kIncrements = 200000;
  for (int i = 0; i < kIncrements; ++i) AtomicIncrement(signal_handle, 1);
  itimerval off = {};
  setitimer(ITIMER_PROF, &off, nullptr);
  sigaction(SIGPROF, &old, nullptr);
  EXPECT_GT(handler_increments.load(), 0);
  EXPECT_EQ(Sum(signal_handle), kIncrements + handler_increments.load());
  FreeHandle(signal_handle);
}

TEST_CASE("CompareAndSwap stores only on the named CPU and with a matching value") {
  const std::vector<int> cpus = AllowedCpus();
  const int cpu = cpus.front();
  const int other = cpu + 1 < NumCPUs() ? cpu + 1 : cpu - 1;
  OnCpu(cpu, [&] {
    int64_t word = 10, check = 7;
    struct Case {
      const char* name;
      int target;
      int64_t old_value;
      const int64_t* check_ptr;
      int64_t check_value;
      int result;  // -2: the caller's CPU
      int64_t after;
    };
    const Case cases[] = {
        {"success", cpu, 10, nullptr, 0, cpu, 20},
        {"value mismatch", cpu, 11, nullptr, 0, -1, 10},
        {"another CPU", other, 10, nullptr, 0, -2, 10},
        {"check matches", cpu, 10, &check, 7, cpu, 20},
        {"check mismatch", cpu, 10, &check, 8, -1, 10},
    };
    for (const Case& c : cases) {
      CAPTURE(c.name);
      if (other < 0 && c.target == other) continue;
      word = 10;
      const int r =
          c.check_ptr == nullptr
              ? CompareAndSwap(c.target, &word, c.old_value, 20)
              : CompareAndSwapCheck(c.target, &word, c.old_value, 20, c.check_ptr,
                                    c.check_value);
      EXPECT_EQ(r, c.result == -2 ? cpu : c.result);
      if (c.result == -2) EXPECT_NE(r, c.target);
      EXPECT_EQ(word, c.after);
    }
    word = 10;
    EXPECT_EQ(CompareAndSwapCheckSlow(cpu, &word, 10, 30, nullptr, 0), cpu);
    EXPECT_EQ(word, 30);
  });
}

TEST_CASE("ReadCycleCounterSlow reads the cycle clock on the CPU it returns") {
  OnCpu(AllowedCpus().front(), [] {
    const int64_t before = CycleClock::Now();
    int64_t value = 0;
    EXPECT_EQ(ReadCycleCounterSlow(&value), AllowedCpus().front());
    EXPECT_GE(value, before);
    EXPECT_LE(value, CycleClock::Now());
  });
}

TEST_CASE("a per-CPU spin lock holds the CPU it was taken on") {
  IsFast();  // slow mode set up
  PerCpuSpinLock lock{StaticAlloc()};
  const int cpu = AllowedCpus().front();
  OnCpu(cpu, [&] {
    {
      PerCpuSpinLockHolder holder(&lock);
      EXPECT_EQ(holder.CpuHeld(), cpu);
      EXPECT_EQ(*GetPointer(lock.handle(), cpu), 1);
    }
    EXPECT_EQ(*GetPointer(lock.handle(), cpu), 0);
  });
  // Another thread waits until the holder releases.
  EXPECT_EQ(lock.LockSlow(cpu), cpu);
  std::atomic<bool> released{false}, taken{false};
  std::thread waiter([&] {
    lock.LockSlow(cpu);
    taken = true;
    EXPECT(released.load());
    lock.Unlock(cpu);
  });
  for (int i = 0; i < 1000 && !taken.load(); ++i) sched_yield();
  EXPECT_FALSE(taken.load());
  released = true;
  lock.Unlock(cpu);
  waiter.join();
  EXPECT(taken.load());
}

TEST_CASE("a slow fence waits for the holders of a CPU's locks") {
  IsFast();
  const int cpu = AllowedCpus().back();
  std::atomic<bool> holding{false}, released{false}, fenced{false};
  std::thread holder([&] {
    slab_slow_lock_->LockSlow(cpu);
    holding = true;
    for (int i = 0; i < 2000; ++i) sched_yield();
    EXPECT_FALSE(fenced.load());
    released = true;
    slab_slow_lock_->Unlock(cpu);
  });
  while (!holding.load()) sched_yield();
  FenceCpu(cpu);
  fenced = true;
  EXPECT(released.load());
  holder.join();
  // Every CPU, and CPUs without slots, fence without blocking.
  Fence();
  FenceCpu(NumCPUs());
  FenceCpu(5000);
  FenceCpu(-1);
}

TEST_CASE("an address outside every sequence is fatal at the restart handler") {
  EXPECT_DEATH(
      {
        void* bogus = rseq_critical_region_end_internal;
        __asm__ __volatile__(
            "movq %0, %%r10\n\t"
            "call *%1" ::"r"(bogus),
            "r"(rseq_restart_address_internal)
            : "r10", "r11", "memory");
      },
      "percpu-rseq: Unable to handle restart event at 0x");
}

}  // namespace
}  // namespace percpu
}  // namespace subtle
}  // namespace base

// Per-CPU data in fast mode, on the fake kernel's restartable-sequence
// extension with the restart emulator standing in for the kernel's
// restarts. Each test runs in a fresh process: the mode is chosen once per
// process.
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/percpu.h"
#include "base/percpu_types.h"
#include "base/sysinfo.h"
#include "base/vlog_is_on.h"
#include "corevane/api/base/restartable_sequences.h"
#include "corevane/api/base/testing/fake_kernel.h"
#include "corevane/api/base/testing/rseq_emulator.h"
#include "testing/death.h"
#include "testing/fresh_process.h"

namespace base {
namespace subtle {
namespace percpu {
namespace {

using corevane::api::base::RestartableSequences;
using corevane::api::base::TavrelSyscalls;
using corevane::api::base::testing::FakeKernel;
using corevane::api::base::testing::RseqEmulator;

// The CPU number the fake registration writes for the registering thread.
thread_local int registration_cpu = 0;

// A fake kernel with the extension; registration writes registration_cpu.
class FastKernel : public FakeKernel {
 public:
  FastKernel() : FastKernel(Options()) {}
  explicit FastKernel(const Options& options) : FakeKernel(options) {
    SetCpuForRegistration([] { return registration_cpu; });
  }
};

// Two CPU numbers that have slots (the same one on a single-CPU machine).
int CpuA() { return NumCPUs() - 1; }
int CpuB() { return 0; }

void SetCpuWord(int cpu) { percpu_rseq_internal_cpuid = cpu; }

int64_t Sum(Handle h) {
  int64_t total = 0;
  for (int cpu = 0; cpu < NumCPUs(); ++cpu) total += *GetPointer(h, cpu);
  return total;
}

std::vector<FakeKernel::Call> RseqCalls(FakeKernel* kernel, long op) {
  std::vector<FakeKernel::Call> out;
  for (const FakeKernel::Call& c : kernel->calls(TavrelSyscalls::TSYSCALL_RSEQ)) {
    if (c.args[0] == op) out.push_back(c);
  }
  return out;
}

// A slab with room for max items, usable capacity end.
struct OwnedSlab {
  explicit OwnedSlab(int max, int end) {
    memory.resize(3 + max);
    slab()->end = end;
    slab()->current = 0;
    slab()->max = max;
  }
  PerCpuSlab::Slab* slab() { return reinterpret_cast<PerCpuSlab::Slab*>(memory.data()); }
  std::vector<int64_t> memory;
};

#define FRESH_PROCESS_TEST(name)                      \
  if (!testing::RunningInFreshProcess(name)) return

TEST_CASE("fast mode: the first per-CPU call registers the region and then each thread's word") {
  FRESH_PROCESS_TEST(
      "fast mode: the first per-CPU call registers the region and then each thread's word");
  FastKernel kernel;
  // With verbose level 1 for this file the set-up says so (in a child,
  // which inherits the unset state).
  const testing::ChildResult child = testing::RunInChild([] {
    SetVLOGLevel("percpu", 1);
    registration_cpu = CpuA();
    exit(IsFast() ? 0 : 1);
  });
  EXPECT(child.exited);
  EXPECT_EQ(child.exit_code, 0);
  EXPECT(child.err.find("percpu:326] RAW: percpu: using fast per-cpu extensions (RSEQ)") !=
         std::string::npos);

  registration_cpu = CpuA();
  EXPECT_EQ(RseqCpuId(), kCpuIdUninitialized);
  EXPECT(IsFast());
  EXPECT_EQ(RseqCpuId(), CpuA());
  EXPECT_EQ(GetCurrentCpu(), CpuA());
  EXPECT_EQ(GetCurrentCpuUnsafe(), CpuA());
  const std::vector<FakeKernel::Call> regions = RseqCalls(&kernel, 1);
  REQUIRE_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].args[1], reinterpret_cast<long>(rseq_critical_region_start_internal));
  EXPECT_EQ(regions[0].args[2], reinterpret_cast<long>(rseq_critical_region_end_internal));
  EXPECT_EQ(regions[0].args[3], reinterpret_cast<long>(rseq_restart_address_internal));
  EXPECT_EQ(reinterpret_cast<long>(rseq_restart_address_internal) % 8, 0);
  std::vector<FakeKernel::Call> words = RseqCalls(&kernel, 0);
  REQUIRE_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].args[1], reinterpret_cast<long>(&percpu_rseq_internal_cpuid));
  EXPECT_EQ(reinterpret_cast<long>(rseq_fetch_cpu_pic()),
            reinterpret_cast<long>(&percpu_rseq_internal_cpuid));

  // Another thread registers only its word.
  std::thread t([] {
    registration_cpu = CpuB();
    EXPECT(IsFast());
    EXPECT_EQ(RseqCpuId(), CpuB());
    EXPECT_EQ(reinterpret_cast<long>(rseq_fetch_cpu_pic()),
              reinterpret_cast<long>(&percpu_rseq_internal_cpuid));
  });
  t.join();
  EXPECT_EQ(RseqCalls(&kernel, 1).size(), 1u);
  words = RseqCalls(&kernel, 0);
  REQUIRE_EQ(words.size(), 2u);
  EXPECT_NE(words[1].args[1], words[0].args[1]);
}

TEST_CASE("fast mode: the sequences act on the CPU in the thread's word") {
  FRESH_PROCESS_TEST("fast mode: the sequences act on the CPU in the thread's word");
  FastKernel kernel;
  registration_cpu = CpuA();
  REQUIRE(IsFast());
  const int a = CpuA(), b = CpuB();

  const Handle h = AllocHandle();
  EXPECT_EQ(AtomicIncrement(h, 5), a);
  SetCpuWord(b);
  EXPECT_EQ(AtomicIncrement(h, 7), b);
  EXPECT_EQ(*GetPointer(h, a), a == b ? 12 : 5);
  EXPECT_EQ(Sum(h), 12);

  SetCpuWord(a);
  int64_t word = 10, check = 3;
  EXPECT_EQ(CompareAndSwap(a, &word, 10, 11), a);
  EXPECT_EQ(word, 11);
  EXPECT_EQ(CompareAndSwap(a, &word, 10, 12), -1);
  EXPECT_EQ(word, 11);
  if (a != b) {
    EXPECT_EQ(CompareAndSwap(b, &word, 11, 12), a);  // the caller's CPU
    EXPECT_EQ(word, 11);
    EXPECT_EQ(CompareAndSwapCheck(b, &word, 11, 12, &check, 3), a);
  }
  EXPECT_EQ(CompareAndSwapCheck(a, &word, 11, 12, &check, 4), -1);
  EXPECT_EQ(word, 11);
  EXPECT_EQ(CompareAndSwapCheck(a, &word, 12, 13, &check, 3), -1);
  EXPECT_EQ(CompareAndSwapCheck(a, &word, 11, 13, &check, 3), a);
  EXPECT_EQ(word, 13);

  int64_t tsc = 0;
  const int64_t before = static_cast<int64_t>(__builtin_ia32_rdtsc());
  EXPECT_EQ(RseqFunction_PerCpuReadCycleCounter(&tsc), a);
  EXPECT_GE(tsc, before);

  PerCpuSpinLock lock{StaticAlloc()};
  EXPECT_EQ(lock.Lock(), a);
  EXPECT_EQ(*GetPointer(lock.handle(), a), 1);
  lock.Unlock(a);
  EXPECT_EQ(*GetPointer(lock.handle(), a), 0);

  // Slabs: a push on a full slab fails and writes nothing; a pop on an
  // empty one gives null.
  PerCpuSlab slab;
  OwnedSlab owned(4, 2);
  for (int cpu = 0; cpu < NumCPUs(); ++cpu) slab.ReplaceSlab(cpu, owned.slab());
  int x = 0, y = 0, z = 0;
  EXPECT(slab.Pop() == nullptr);
  EXPECT(slab.Push(&x));
  EXPECT(slab.Push(&y));
  EXPECT_FALSE(slab.Push(&z));
  EXPECT_EQ(RseqFunction_PerCpuSlab_Push(IntFromHandle(slab.handle()), &z), -1);
  EXPECT_EQ(owned.slab()->current, 2);
  EXPECT(owned.slab()->items[2] == nullptr);
  EXPECT_EQ(RseqFunction_PerCpuSlab_Pop(IntFromHandle(slab.handle())), &y);
  EXPECT_EQ(RseqFunction_PerCpuSlab_Push(IntFromHandle(slab.handle()), &z), a);
  EXPECT(slab.Pop() == &z);
  EXPECT(slab.Pop() == &x);
  EXPECT(slab.Pop() == nullptr);
  for (int cpu = 0; cpu < NumCPUs(); ++cpu) slab.ReplaceSlab(cpu, nullptr);
  FreeHandle(h);
}

// Runs op once per restart point: at every k, stepping interrupts the k-th
// instruction inside the region (moving the thread to other_cpu when that
// is not negative) and check verifies the outcome. Returns how many
// restart points there were.
int EveryRestart(int other_cpu, const std::function<void()>& reset,
                 const std::function<void()>& op,
                 const std::function<void(int k)>& check) {
  int k = 1;
  for (;; ++k) {
    reset();
    SetCpuWord(CpuA());
    const int steps = RseqEmulator::RunSteppingWithInterruptAt(k, other_cpu, op);
    check(k);
    if (k > steps) break;  // this run was not interrupted at all
  }
  return k - 1;
}

TEST_CASE("fast mode: every restart point of every sequence keeps its effect exactly once") {
  FRESH_PROCESS_TEST(
      "fast mode: every restart point of every sequence keeps its effect exactly once");
  FastKernel kernel;
  registration_cpu = CpuA();
  REQUIRE(IsFast());
  const int a = CpuA(), b = CpuB();

  for (int migrate : {-1, b}) {
    CAPTURE(migrate);
    // After a migration the operation lands on b if it restarted before
    // its commit, else it stayed on a.
    auto landed_ok = [&](int cpu) { return cpu == a || (migrate >= 0 && cpu == b); };

    const Handle h = AllocHandle();
    int result = -100;
    int points = EveryRestart(
        migrate,
        [&] {
          for (int cpu = 0; cpu < NumCPUs(); ++cpu) *GetPointer(h, cpu) = 0;
        },
        [&] { result = RseqFunction_PerCpuAtomicIncrement(IntFromHandle(h), 3); },
        [&](int k) {
          CAPTURE(k);
          EXPECT(landed_ok(result));
          EXPECT_EQ(Sum(h), 3);
          EXPECT_EQ(*GetPointer(h, result), 3);
        });
    EXPECT_GT(points, 3);

    int64_t word = 0;
    points = EveryRestart(
        migrate, [&] { word = 10; },
        [&] { result = RseqFunction_PerCpuCmpxchg64(a, &word, 10, 20); },
        [&](int k) {
          CAPTURE(k);
          // Committed on a, or restarted on another CPU and stored nothing.
          if (result == a) {
            EXPECT_EQ(word, 20);
          } else {
            EXPECT_EQ(result, b);
            EXPECT_EQ(word, 10);
          }
        });
    EXPECT_GT(points, 3);

    int64_t check = 5;
    points = EveryRestart(
        migrate, [&] { word = 10; },
        [&] { result = RseqFunction_PerCpuCmpxchgCheck64(a, &word, 10, 20, &check, 5); },
        [&](int k) {
          CAPTURE(k);
          if (result == a) {
            EXPECT_EQ(word, 20);
          } else {
            EXPECT_EQ(result, b);
            EXPECT_EQ(word, 10);
          }
        });
    EXPECT_GT(points, 3);
    // The failure tail: a mismatch restarted anywhere still fails.
    EveryRestart(
        migrate, [&] { word = 11; },
        [&] { result = RseqFunction_PerCpuCmpxchgCheck64(a, &word, 10, 20, &check, 5); },
        [&](int k) {
          CAPTURE(k);
          const bool failed_or_moved = result == -1 || (migrate >= 0 && result == b);
          EXPECT(failed_or_moved);
          EXPECT_EQ(word, 11);
        });

    PerCpuSpinLock lock{StaticAlloc()};
    EveryRestart(
        migrate,
        [&] {
          for (int cpu = 0; cpu < NumCPUs(); ++cpu) *GetPointer(lock.handle(), cpu) = 0;
        },
        [&] { result = RseqFunction_PerCpuSpinLock(IntFromHandle(lock.handle())); },
        [&](int k) {
          CAPTURE(k);
          EXPECT(landed_ok(result));
          int held = 0;
          for (int cpu = 0; cpu < NumCPUs(); ++cpu) held += *GetPointer(lock.handle(), cpu);
          EXPECT_EQ(held, 1);
          EXPECT_EQ(*GetPointer(lock.handle(), result), 1);
        });

    PerCpuSlab slab;
    std::vector<OwnedSlab> owned;
    for (int cpu = 0; cpu < NumCPUs(); ++cpu) owned.emplace_back(4, 4);
    for (int cpu = 0; cpu < NumCPUs(); ++cpu) slab.ReplaceSlab(cpu, owned[cpu].slab());
    int item = 0, other_item = 0;
    auto reset_slabs = [&](int fill) {
      for (OwnedSlab& o : owned) {
        o.slab()->current = fill;
        for (int i = 0; i < 4; ++i) o.slab()->items[i] = i < fill ? &other_item : nullptr;
      }
    };
    EveryRestart(
        migrate, [&] { reset_slabs(1); },
        [&] { result = RseqFunction_PerCpuSlab_Push(IntFromHandle(slab.handle()), &item); },
        [&](int k) {
          CAPTURE(k);
          EXPECT(landed_ok(result));
          int64_t total = 0;
          for (OwnedSlab& o : owned) total += o.slab()->current;
          EXPECT_EQ(total, NumCPUs() + 1);
          EXPECT_EQ(owned[result].slab()->current, 2);
          EXPECT(owned[result].slab()->items[1] == &item);
        });
    void* popped = nullptr;
    EveryRestart(
        migrate,
        [&] {
          reset_slabs(2);
          owned[a].slab()->items[1] = &item;
          owned[b].slab()->items[1] = &item;
        },
        [&] { popped = RseqFunction_PerCpuSlab_Pop(IntFromHandle(slab.handle())); },
        [&](int k) {
          CAPTURE(k);
          EXPECT(popped == &item);
          int64_t total = 0;
          for (OwnedSlab& o : owned) total += o.slab()->current;
          EXPECT_EQ(total, 2 * NumCPUs() - 1);
        });
    // Full and empty slabs, restarted anywhere, stay as they were.
    EveryRestart(
        migrate, [&] { reset_slabs(4); },
        [&] { result = RseqFunction_PerCpuSlab_Push(IntFromHandle(slab.handle()), &item); },
        [&](int k) {
          CAPTURE(k);
          EXPECT_EQ(result, -1);
          for (OwnedSlab& o : owned) EXPECT_EQ(o.slab()->current, 4);
        });
    EveryRestart(
        migrate, [&] { reset_slabs(0); },
        [&] { popped = RseqFunction_PerCpuSlab_Pop(IntFromHandle(slab.handle())); },
        [&](int k) {
          CAPTURE(k);
          EXPECT(popped == nullptr);
          for (OwnedSlab& o : owned) EXPECT_EQ(o.slab()->current, 0);
        });
    for (int cpu = 0; cpu < NumCPUs(); ++cpu) slab.ReplaceSlab(cpu, nullptr);

    int64_t tsc = 0;
    EveryRestart(
        migrate, [&] { tsc = 0; },
        [&] { result = RseqFunction_PerCpuReadCycleCounter(&tsc); },
        [&](int k) {
          CAPTURE(k);
          EXPECT(landed_ok(result));
          EXPECT_GT(tsc, 0);
        });
    FreeHandle(h);
  }
}

// Runs round() on the calling thread under the restart timer until the
// emulator has restarted sequences at least min_restarts times (over all
// threads) and the thread ran min_rounds rounds; returns the rounds run.
long RunUntilRestarted(long min_restarts, long min_rounds, int migrate_cpus,
                       const std::function<void()>& round) {
  RseqEmulator::Timer timer(20000, migrate_cpus);
  long rounds = 0;
  const int64_t give_up = static_cast<int64_t>(time(nullptr)) + 60;
  while (rounds < min_rounds ||
         (RseqEmulator::restarts().load() < min_restarts && time(nullptr) < give_up)) {
    for (int i = 0; i < 1000; ++i) round();
    rounds += 1000;
  }
  return rounds;
}

TEST_CASE("fast mode: threads interrupted by a timer keep exact per-CPU sums") {
  FRESH_PROCESS_TEST(
      "fast mode: threads interrupted by a timer keep exact per-CPU sums");
  FastKernel kernel;
  const int threads = NumCPUs() < 4 ? NumCPUs() : 4;
  const Handle counter = AllocHandle();
  const Handle cas_counter = AllocHandle();
  RseqEmulator::restarts() = 0;
  std::atomic<long> total_rounds{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      registration_cpu = t;  // one CPU number per thread
      REQUIRE(IsFast());
      total_rounds += RunUntilRestarted(300, 20000, 0, [&] {
        AtomicIncrement(counter, 1);
        // An increment by compare-and-swap on the thread's own CPU.
        for (;;) {
          const int cpu = GetCurrentCpu();
          int64_t* slot = GetPointer(cas_counter, cpu);
          const int64_t old_value = *slot;
          if (CompareAndSwap(cpu, slot, old_value, old_value + 1) == cpu) break;
        }
      });
    });
  }
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(Sum(counter), total_rounds.load());
  EXPECT_EQ(Sum(cas_counter), total_rounds.load());
  EXPECT_GE(RseqEmulator::restarts().load(), 300);
}

TEST_CASE("fast mode: a thread migrating at every interruption keeps exact sums") {
  FRESH_PROCESS_TEST("fast mode: a thread migrating at every interruption keeps exact sums");
  FastKernel kernel;
  registration_cpu = 0;
  REQUIRE(IsFast());
  const Handle counter = AllocHandle();
  PerCpuSlab slab;
  std::vector<OwnedSlab> owned;
  for (int cpu = 0; cpu < NumCPUs(); ++cpu) owned.emplace_back(8, 8);
  for (int cpu = 0; cpu < NumCPUs(); ++cpu) slab.ReplaceSlab(cpu, owned[cpu].slab());
  RseqEmulator::restarts() = 0;
  int items[4];
  long pushed = 0, popped = 0, i = 0;
  const long rounds = RunUntilRestarted(300, 20000, NumCPUs(), [&] {
    AtomicIncrement(counter, 2);
    if (slab.Push(&items[i++ % 4])) ++pushed;
    if (slab.Pop() != nullptr) ++popped;
  });
  EXPECT_EQ(Sum(counter), 2 * rounds);
  int64_t held = 0;
  for (OwnedSlab& o : owned) held += o.slab()->current;
  EXPECT_EQ(held, pushed - popped);
  EXPECT_GE(RseqEmulator::restarts().load(), 300);
  for (int cpu = 0; cpu < NumCPUs(); ++cpu) slab.ReplaceSlab(cpu, nullptr);
}

TEST_CASE("fast mode: fences go to the kernel and the caller's own CPU needs none") {
  FRESH_PROCESS_TEST(
      "fast mode: fences go to the kernel and the caller's own CPU needs none");
  FastKernel kernel;
  registration_cpu = CpuA();
  REQUIRE(IsFast());
  kernel.ClearCalls();
  FenceCpu(CpuA());
  EXPECT(RseqCalls(&kernel, 4).empty());
  struct Case {
    int cpu;
    int bits;  // CPUs in the set
  };
  const Case cases[] = {{CpuA() == 0 ? 1 : 0, 1}, {1023, 1}, {1024, 0}, {5000, 0}};
  cpu_set_t seen;
  kernel.SetHandler(TavrelSyscalls::TSYSCALL_RSEQ, [&](const FakeKernel::Call& call) {
    if (call.args[0] == 4 && call.args[1] != 0) {
      memcpy(&seen, reinterpret_cast<const void*>(call.args[1]), 128);
    }
    return 0L;
  });
  for (const Case& c : cases) {
    CAPTURE(c.cpu);
    kernel.ClearCalls();
    CPU_ZERO(&seen);
    FenceCpu(c.cpu);
    const std::vector<FakeKernel::Call> fences = RseqCalls(&kernel, 4);
    REQUIRE_EQ(fences.size(), 1u);
    EXPECT_EQ(fences[0].args[2], 128);
    EXPECT_EQ(CPU_COUNT(&seen), c.bits);
    if (c.bits == 1) EXPECT(CPU_ISSET(c.cpu, &seen));
  }
  kernel.ClearCalls();
  Fence();
  const std::vector<FakeKernel::Call> fences = RseqCalls(&kernel, 4);
  REQUIRE_EQ(fences.size(), 1u);
  EXPECT_EQ(fences[0].args[1], 0);  // every CPU
  EXPECT_EQ(fences[0].args[2], 128);
}

TEST_CASE("fast mode: a tear withdraws the registration and the next call registers again") {
  FRESH_PROCESS_TEST(
      "fast mode: a tear withdraws the registration and the next call registers again");
  FastKernel kernel;
  registration_cpu = CpuA();
  REQUIRE(IsFast());
  kernel.ClearCalls();
  UninitializePerCpuForTear();
  EXPECT_EQ(RseqCpuId(), kCpuIdUninitialized);
  std::vector<FakeKernel::Call> words = RseqCalls(&kernel, 0);
  REQUIRE_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].args[1], 0);
  UninitializePerCpuForTear();  // nothing registered: nothing to withdraw
  EXPECT_EQ(RseqCalls(&kernel, 0).size(), 1u);
  EXPECT(IsFast());
  EXPECT_EQ(RseqCpuId(), CpuA());
  words = RseqCalls(&kernel, 0);
  REQUIRE_EQ(words.size(), 2u);
  EXPECT_EQ(words[1].args[1], reinterpret_cast<long>(&percpu_rseq_internal_cpuid));
  EXPECT(RseqCalls(&kernel, 1).empty());  // the region stays registered
}

TEST_CASE("a refused region registration leaves the process in slow mode") {
  FRESH_PROCESS_TEST("a refused region registration leaves the process in slow mode");
  FastKernel kernel;
  kernel.SetHandler(TavrelSyscalls::TSYSCALL_RSEQ, [](const FakeKernel::Call& call) {
    return call.args[0] == 1 ? -22L : 0L;
  });
  EXPECT_FALSE(IsFast());
  EXPECT_EQ(RseqCpuId(), kCpuIdSlowMode);
  const Handle h = AllocHandle();
  AtomicIncrement(h, 4);
  EXPECT_EQ(Sum(h), 4);
  std::thread t([] { EXPECT_FALSE(IsFast()); });
  t.join();
}

TEST_CASE("the disabling variable keeps the process in slow mode") {
  FRESH_PROCESS_TEST("the disabling variable keeps the process in slow mode");
  setenv("COREVANE_API_DISABLE_RESTARTABLE_SEQUENCES", "1", 1);
  FastKernel kernel;
  EXPECT_FALSE(IsFast());
  EXPECT(kernel.calls(TavrelSyscalls::TSYSCALL_RSEQ).empty());
}

TEST_CASE("rseq 0.3 gives fast operations with the user-space fence") {
  FRESH_PROCESS_TEST("rseq 0.3 gives fast operations with the user-space fence");
  FakeKernel::Options options;
  options.versions[TavrelSyscalls::TSYSCALL_RSEQ] = 3;
  FastKernel kernel(options);
  kernel.WriteFile("/proc/self/cpuset", "/\n");
  registration_cpu = CpuA();
  REQUIRE(IsFast());
  EXPECT_EQ(RestartableSequences::have_fast_fence_, 0);
  kernel.ClearCalls();
  cpu_set_t before;
  REQUIRE(sched_getaffinity(0, sizeof(before), &before) == 0);
  Fence();
  EXPECT(RseqCalls(&kernel, 4).empty());
  // The user-space fence pinned the thread to CPU after CPU, then restored.
  long pins = 0;
  for (const FakeKernel::Call& c : kernel.calls()) pins += c.number == SYS_sched_setaffinity;
  EXPECT_GE(pins, NumCPUs());
  cpu_set_t after;
  REQUIRE(sched_getaffinity(0, sizeof(after), &after) == 0);
  EXPECT(CPU_EQUAL(&before, &after));
}

TEST_CASE("a thread that cannot register after the process did is fatal") {
  FRESH_PROCESS_TEST("a thread that cannot register after the process did is fatal");
  FastKernel kernel;
  registration_cpu = CpuA();
  REQUIRE(IsFast());
  kernel.SetHandler(TavrelSyscalls::TSYSCALL_RSEQ, [](const FakeKernel::Call&) { return -12L; });
  EXPECT_DEATH(
      {
        std::thread t([] { IsFast(); });
        t.join();
      },
      "Check TryRestartableSequenceInit(false) failed: percpu: inconsistent init state "
      "between threads");
}

TEST_CASE("a registration that leaves the word unset is fatal") {
  FRESH_PROCESS_TEST("a registration that leaves the word unset is fatal");
  FastKernel kernel;
  kernel.SetHandler(TavrelSyscalls::TSYSCALL_RSEQ, [](const FakeKernel::Call&) { return 0L; });
  EXPECT_DEATH(IsFast(),
               "percpu:236] RAW: Check percpu_rseq_internal_cpuid != kCpuIdUninitialized "
               "failed: percpu: inconsistent RSEQ cpuid during initialization.");
}

}  // namespace
}  // namespace percpu
}  // namespace subtle
}  // namespace base

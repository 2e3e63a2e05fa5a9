#include "stats/ravlin/tagging/epoch_gc.h"

#include <signal.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/callback_factories.h"
#include "base/commandlineflags_access.h"
#include "base/percpu.h"
#include "base/sysinfo.h"
#include "corevane/api/base/tavrel_syscalls.h"
#include "corevane/api/base/testing/fake_kernel.h"
#include "corevane/api/base/testing/on_cpu.h"
#include "stats/ravlin/common/clock.h"
#include "stats/ravlin/common/ravlin_flags.h"
#include "strings/strcat.h"
#include "testing/death.h"
#include "testing/fresh_process.h"
#include "testing/test.h"

namespace stats_ravlin {
namespace tagging {

namespace percpu = base::subtle::percpu;
using common::Clock;
using corevane::api::base::TavrelSyscalls;
using corevane::api::base::testing::FakeKernel;
using corevane::api::base::testing::OnCpu;

// Reads what a collector keeps to itself.
class EpochGCTestPeer {
 public:
  static int64 LocalEpoch(EpochGC* gc, int cpu) {
    return gc->local_epochs_[cpu].value.load();
  }
  static int64* Counter(EpochGC* gc, int index, int cpu) {
    return percpu::GetPointer(gc->counters_[index], cpu);
  }
  static int64 Epoch(EpochGC* gc) { return gc->epoch_.load(); }
  static bool HasFastFence(EpochGC* gc) { return gc->has_fast_fence_; }
};

namespace {

using Peer = EpochGCTestPeer;

// Sets flag when destroyed.
struct Tracked {
  explicit Tracked(std::atomic<int>* count) : count(count) {}
  ~Tracked() { count->fetch_add(1); }
  std::atomic<int>* count;
};

// The per-CPU counter list of DebugString with `one` at cpu (or none).
std::string Counters(int one_cpu) {
  std::string out;
  for (int cpu = 0; cpu < NumCPUs(); ++cpu) StrAppend(&out, " ", cpu == one_cpu ? 1 : 0);
  return out;
}

TEST_CASE("an object queued at epoch e is freed at the advance from e + 1 to e + 2") {
  Clock::InitWithSimulatedClock();
  EpochGC gc;
  std::atomic<int> deleted{0};
  for (int round = 0; round < 3; ++round) {
    CAPTURE(round);
    const int64 e = Peer::Epoch(&gc);
    gc.Delete(new Tracked(&deleted));
    gc.Delete<Tracked>(nullptr);  // ignored
    REQUIRE(gc.TryGC());
    EXPECT_EQ(deleted.load(), round);
    REQUIRE(gc.TryGC());
    EXPECT_EQ(deleted.load(), round + 1);
    EXPECT_EQ(Peer::Epoch(&gc), e + 2);
  }
  int64 a = 1, b = 2;
  void* several[] = {&a, &b};
  gc.DeleteMany([](void* p) { *static_cast<int64*>(p) = -1; }, several);
  gc.TryGC();
  gc.TryGC();
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);
  EXPECT(gc.DebugString().find("\n5 entries have been deleted.") != std::string::npos);
}

TEST_CASE("TryGC fails and counts while a section of the retired epoch is open") {
  Clock::InitWithSimulatedClock();
  EpochGC gc;
  const int index = gc.Enter();  // at epoch 0
  EXPECT_EQ(index, 0);
  EXPECT(gc.TryGC());  // retires epoch -1
  EXPECT_FALSE(gc.TryGC());
  EXPECT_FALSE(gc.TryGC());
  // A section of the current epoch does not hold it back.
  RavlinEpochGCLock current(&gc);
  EXPECT(gc.DebugString().find("TryGC() failures: 2.") != std::string::npos);
  gc.Leave(index);
  EXPECT(gc.TryGC());
  EXPECT_EQ(Peer::Epoch(&gc), 2);
}

TEST_CASE("callbacks run at every advance until they return false") {
  Clock::InitWithSimulatedClock();
  EpochGC gc;
  int runs = 0;
  struct Countdown {
    bool Run() { return ++*runs < limit; }
    int* runs;
    int limit;
  } countdown{&runs, 3};
  gc.ScheduleCallback(NewPermanentCallback(&countdown, &Countdown::Run));
  for (int i = 0; i < 5; ++i) gc.TryGC();
  EXPECT_EQ(runs, 3);
}

TEST_CASE("an idle WaitForInProgressOperationsToLeave takes exactly two advances") {
  Clock::InitWithSimulatedClock();
  EpochGC gc;
  int advances = 0;
  struct Count {
    bool Run() {
      ++*advances;
      return true;
    }
    int* advances;
  } count{&advances};
  gc.ScheduleCallback(NewPermanentCallback(&count, &Count::Run));
  gc.TryGC();
  advances = 0;
  gc.WaitForInProgressOperationsToLeave();
  EXPECT_EQ(advances, 2);
  EXPECT_EQ(Peer::Epoch(&gc), 3);
}

TEST_CASE("WaitForInProgressOperationsToLeave returns once the sections in progress have left") {
  Clock::InitWithSimulatedClock();
  EpochGC gc;
  std::atomic<int> deleted{0};
  const int index = gc.Enter();
  gc.Delete(new Tracked(&deleted));
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    gc.WaitForInProgressOperationsToLeave();
    returned = true;
  });
  // The waiter has failed twice (once unlocked, once before it sleeps).
  while (gc.DebugString().find("TryGC() failures: 2.") == std::string::npos) {
    std::this_thread::yield();
  }
  EXPECT_FALSE(returned.load());
  gc.Leave(index);
  waiter.join();
  EXPECT_EQ(deleted.load(), 1);
}

TEST_CASE("WaitForInProgressOperationsToLeave returns when other threads advance past it") {
  // With a loop that waits for an exact epoch, an advance of another thread
  // between two of its checks would keep it advancing for ever.
  const testing::ChildResult r = testing::RunInChild(
      [] {
        Clock::InitWithSimulatedClock();
        EpochGC gc;
        std::atomic<bool> stop{false};
        std::thread advancer([&] {
          while (!stop) gc.TryGC();
        });
        for (int i = 0; i < 2000; ++i) gc.WaitForInProgressOperationsToLeave();
        stop = true;
        advancer.join();
      },
      60);
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

TEST_CASE("without a fast fence every CPU keeps marking itself for a full barrier") {
  Clock::InitWithSimulatedClock();
  EpochGC gc;
  if (Peer::HasFastFence(&gc)) {
    MESSAGE("this kernel offers the fast fence; the fake-kernel tests cover it");
    return;
  }
  for (int i = 0; i < 4; ++i) {
    RavlinEpochGCLock lock(&gc);
    gc.TryGC();
  }
  gc.TryGC();
  for (int cpu = 0; cpu < NumCPUs(); ++cpu) {
    CAPTURE(cpu);
    EXPECT_EQ(Peer::LocalEpoch(&gc, cpu), -1);
  }
}

TEST_CASE("DebugString without a fast fence") {
  OnCpu(0, [] {
    Clock::InitWithSimulatedClock();
    EpochGC gc;
    REQUIRE_FALSE(Peer::HasFastFence(&gc));
    std::atomic<int> deleted{0};
    gc.Delete(new Tracked(&deleted));
    Clock::AdvanceTime(base::Seconds(10));
    gc.TryGC();
    gc.TryGC();
    const int index = gc.Enter();  // epoch 2, index 0, on CPU 0
    gc.Delete(new Tracked(&deleted));
    gc.TryGC();
    EXPECT_FALSE(gc.TryGC());
    Clock::AdvanceTime(base::Seconds(2));
    EXPECT_EQ(gc.DebugString(),
              "Current epoch: 3.  Rotating through 2 active epochs.  Enter() retries: 0.  "
              "TryGC() failures: 1.\n"
              "1 entries have been deleted.  At most 1 / 1 / 1 deletions have been pending "
              "in the last min / hr / ever.\n"
              "Garbage was last collected 2 s ago.\n"
              "The longest interval between garbage collection was 10 s / 10 s / 10 s in the "
              "last min / hr / ever.\n"
              "\nEpoch 0.  Pending deletions: 1.  Counter sum: 1.  Per-core counters:" +
                  Counters(0) +
                  "\nEpoch 1.  Pending deletions: 0.  Counter sum: 0.  Per-core counters:" +
                  Counters(-1) + "\n");
    gc.Leave(index);
  });
}

// ---- Fast mode: the fake kernel's restartable-sequence call with its
// remote fence (version 0.5). Each test runs in a fresh process, since the
// per-CPU mode is chosen once per process.

thread_local int registration_cpu = 0;

class FastKernel : public FakeKernel {
 public:
  FastKernel() { SetCpuForRegistration([] { return registration_cpu; }); }
};

#define FRESH_PROCESS_TEST(name) \
  if (!::testing::RunningInFreshProcess(name)) return

TEST_CASE("fast fence: stale CPUs are fenced remotely and DebugString shows the local epochs") {
  FRESH_PROCESS_TEST(
      "fast fence: stale CPUs are fenced remotely and DebugString shows the local epochs");
  if (NumCPUs() < 2) {
    MESSAGE("needs two CPUs");
    return;
  }
  FastKernel kernel;
  registration_cpu = 0;
  REQUIRE(percpu::IsFast());
  Clock::InitWithSimulatedClock();
  EpochGC gc;
  REQUIRE(Peer::HasFastFence(&gc));
  // A section on CPU 1 publishes that CPU's epoch and needs no barrier
  // again while the epoch stays.
  std::thread other([&] {
    registration_cpu = 1;
    RavlinEpochGCLock lock(&gc);
  });
  other.join();
  EXPECT_EQ(Peer::LocalEpoch(&gc, 1), 0);
  kernel.ClearCalls();
  EXPECT(gc.TryGC());  // epoch 0 -> 1: nothing stale yet
  EXPECT_EQ(Peer::LocalEpoch(&gc, 0), 1);
  EXPECT(gc.TryGC());  // epoch 1 -> 2: CPU 1 last showed epoch 0
  EXPECT_EQ(Peer::LocalEpoch(&gc, 1), -1);
  int fences = 0;
  for (const FakeKernel::Call& call : kernel.calls(TavrelSyscalls::TSYSCALL_RSEQ)) {
    fences += call.args[0] == TavrelSyscalls::kRSEQFence;
  }
  EXPECT_EQ(fences, 1);
  std::string locals = " 2 -1";
  for (int cpu = 2; cpu < NumCPUs(); ++cpu) locals += " -1";
  EXPECT_EQ(gc.DebugString(),
            "Current epoch: 2.  Rotating through 2 active epochs.  Enter() retries: 0.  "
            "TryGC() failures: 0.\n"
            "0 entries have been deleted.  At most 0 / 0 / 0 deletions have been pending "
            "in the last min / hr / ever.\n"
            "Garbage was last collected 0 us ago.\n"
            "The longest interval between garbage collection was 0 us / 0 us / 0 us in the "
            "last min / hr / ever.\n"
            "\nCalls to percpu::Fence(): 1.  CPUs found inactive: 1\nLocal epoch:" +
                locals + "\nEpoch 0.  Pending deletions: 0.  Counter sum: 0.  Per-core counters:" +
                Counters(-1) +
                "\nEpoch 1.  Pending deletions: 0.  Counter sum: 0.  Per-core counters:" +
                Counters(-1) + "\n");
}

#if !defined(__SANITIZE_THREAD__)
// An advance forced between a section's counter increment and its second
// read of the epoch, by single-stepping Enter. (ThreadSanitizer defers
// signal handlers to its own safe points, which defeats the stepping.)

EpochGC* stepping_gc = nullptr;
int64* stepping_slot = nullptr;
volatile sig_atomic_t advanced = 0;

void OnStep(int, siginfo_t*, void*) {
  if (advanced == 0 && __atomic_load_n(stepping_slot, __ATOMIC_RELAXED) == 1) {
    advanced = 1;
    stepping_gc->TryGC();
  }
}

__attribute__((noinline)) void SetTrapFlag() {
  __asm__ __volatile__("pushfq\n\torq $0x100, (%%rsp)\n\tpopfq" ::: "memory", "cc");
}
__attribute__((noinline)) void ClearTrapFlag() {
  __asm__ __volatile__("pushfq\n\tandq $~0x100, (%%rsp)\n\tpopfq" ::: "memory", "cc");
}

TEST_CASE("a section entering while the epoch advances retries under the new epoch") {
  FRESH_PROCESS_TEST("a section entering while the epoch advances retries under the new epoch");
  FastKernel kernel;
  registration_cpu = 0;
  REQUIRE(percpu::IsFast());
  Clock::InitWithSimulatedClock();
  EpochGC gc;
  stepping_gc = &gc;
  stepping_slot = Peer::Counter(&gc, 0, 0);
  struct sigaction action, old;
  memset(&action, 0, sizeof(action));
  action.sa_sigaction = &OnStep;
  action.sa_flags = SA_SIGINFO;
  sigaction(SIGTRAP, &action, &old);
  SetTrapFlag();
  const int index = gc.Enter();
  ClearTrapFlag();
  sigaction(SIGTRAP, &old, nullptr);
  EXPECT_EQ(advanced, 1);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(*Peer::Counter(&gc, 0, 0), 0);
  EXPECT_EQ(*Peer::Counter(&gc, 1, 0), 1);
  EXPECT(gc.DebugString().find("Enter() retries: 1.") != std::string::npos);
  gc.Leave(index);
  EXPECT(gc.TryGC());
  EXPECT(gc.TryGC());
}
#endif  // !defined(__SANITIZE_THREAD__)

TEST_CASE("readers never see memory freed under them while another thread advances") {
  Clock::InitWithSimulatedClock();
  EpochGC gc;
  struct Node {
    explicit Node(int64 v) : a(v), b(v * 3) {}
    ~Node() { a = b = -1; }
    int64 a;
    int64 b;
  };
  std::atomic<Node*> shared{new Node(1)};
  std::atomic<bool> stop{false};
  std::atomic<int64> reads{0};
  std::atomic<int64> bad{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (!stop.load(std::memory_order_relaxed)) {
        RavlinEpochGCLock lock(&gc);
        const Node* node = shared.load(std::memory_order_acquire);
        if (node->a < 0 || node->b != node->a * 3) bad.fetch_add(1);
        reads.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  std::thread advancer([&] {
    for (int64 v = 2; v < 3000; ++v) {
      Node* old = shared.exchange(new Node(v), std::memory_order_acq_rel);
      gc.Delete(old);
      gc.TryGC();
    }
    stop = true;
  });
  advancer.join();
  for (std::thread& r : readers) r.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GT(reads.load(), 0);
  gc.WaitForInProgressOperationsToLeave();
  const std::string debug = gc.DebugString();
  EXPECT(debug.find("Epoch 0.  Pending deletions: 0.  Counter sum: 0.") != std::string::npos);
  EXPECT(debug.find("Epoch 1.  Pending deletions: 0.  Counter sum: 0.") != std::string::npos);
  delete shared.load();
}

TEST_CASE("the process collector is created, found and deleted") {
  Clock::InitWithSimulatedClock();
  EXPECT(GetGCInstance() == nullptr);
  EpochGC* gc = CreateGCInstance();
  EXPECT(GetGCInstance() == gc);
  DeleteGCInstance();
  EXPECT(GetGCInstance() == nullptr);
}

TEST_CASE("a section asserted against another collector dies") {
  Clock::InitWithSimulatedClock();
  EpochGC one, two;
  RavlinEpochGCLock lock(&one);
  lock.AssertHeld(&one);
  EXPECT_DEATH(lock.AssertHeld(&two), "Check failed: gc == gc_ ");
}

TEST_CASE("touch times follow the coarse global stamp; pinned ones never expire") {
  FlagSaver saver;
  Clock::InitWithSimulatedClock();
  GcTimestamp::UpdateGlobalTimestamp();
  GcTimestamp stamp;
  const int64 start = stamp.Touch();
  EXPECT_EQ(start, 1483207201000);
  EXPECT_EQ(stamp.LastTouched(), start);
  // With the period at 1 s, two updates 500 ms apart move the stamp at
  // most once.
  Clock::AdvanceTime(base::Milliseconds(500));
  GcTimestamp::UpdateGlobalTimestamp();
  EXPECT_EQ(stamp.Touch(), start);
  Clock::AdvanceTime(base::Milliseconds(501));
  GcTimestamp::UpdateGlobalTimestamp();
  EXPECT_EQ(stamp.Touch(), start + 1001);
  EXPECT_EQ(stamp.LastTouched(), start + 1001);
  EXPECT_EQ(GcTimestamp().LastTouched(), start + 1001);

  const base::Time now = Clock::TimeNow();
  EXPECT_EQ(GcTimestamp::Horizon(now, true), start + 1001 - 12000);
  EXPECT_EQ(GcTimestamp::Horizon(now, false), start + 1001 - 60000);
  FLAGS_ravlin_id_short_gc_horizon_in_secs = 0.0005;
  EXPECT_EQ(GcTimestamp::Horizon(now, true), start + 1000);  // 1000.5 later, truncated

  GcTimestamp pinned;
  pinned.Pin();
  pinned.Touch();
  EXPECT_EQ(pinned.LastTouched(), GcTimestamp::kPinned);
  const int64 everything = GcTimestamp::Horizon(base::InfiniteFuture(), false);
  EXPECT_EQ(everything, 0x7FFFFFFFFFFFFFFE);
  EXPECT_GT(pinned.LastTouched(), everything);
  EXPECT_LT(stamp.LastTouched(), everything);
  pinned.UnPin();
  EXPECT_EQ(pinned.LastTouched(), start + 1001);
}

}  // namespace
}  // namespace tagging
}  // namespace stats_ravlin

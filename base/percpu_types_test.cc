// Per-CPU slabs in slow mode (this machine's kernel); their fast push and
// pop are tested under the restart emulator in percpu_fast_test.cc.
#include "base/percpu_types.h"

#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/sysinfo.h"
#include "corevane/api/base/affinity.h"
#include "corevane/api/base/testing/on_cpu.h"
#include "testing/death.h"

namespace base {
namespace subtle {
namespace percpu {
namespace {

using corevane::api::base::internal::AllowedCpus;
using corevane::api::base::testing::OnCpu;

// Slab memory: three header words and max items.
class OwnedSlab {
 public:
  OwnedSlab(int max, int end, int current = 0) : words_(3 + max, 0) {
    slab()->end = end;
    slab()->current = current;
    slab()->max = max;
  }
  PerCpuSlab::Slab* slab() { return reinterpret_cast<PerCpuSlab::Slab*>(words_.data()); }

 private:
  std::vector<int64_t> words_;
};

// A PerCpuSlab with one slab per CPU.
struct Slabs {
  Slabs(int max, int end) {
    for (int cpu = 0; cpu < NumCPUs(); ++cpu) owned.emplace_back(max, end);
    for (int cpu = 0; cpu < NumCPUs(); ++cpu) slab.ReplaceSlab(cpu, owned[cpu].slab());
  }
  ~Slabs() {
    for (int cpu = 0; cpu < NumCPUs(); ++cpu) slab.ReplaceSlab(cpu, nullptr);
  }
  PerCpuSlab slab;
  std::vector<OwnedSlab> owned;
};

TEST_CASE("ReplaceSlab returns the previous slab, null the first time") {
  PerCpuSlab slab;
  OwnedSlab a(4, 4), b(4, 4);
  for (int cpu = 0; cpu < NumCPUs(); ++cpu) {
    CAPTURE(cpu);
    EXPECT(slab.GetSlab(cpu) == nullptr);
    EXPECT(slab.ReplaceSlab(cpu, a.slab()) == nullptr);
    EXPECT(slab.GetSlab(cpu) == a.slab());
    EXPECT(slab.ReplaceSlab(cpu, b.slab()) == a.slab());
    EXPECT(slab.ReplaceSlab(cpu, nullptr) == b.slab());
  }
}

TEST_CASE("pushes and pops use the calling CPU's slab as a stack") {
  const int cpu = AllowedCpus().front();
  Slabs slabs(4, 3);
  OnCpu(cpu, [&] {
    int items[4];
    EXPECT(slabs.slab.Pop() == nullptr);  // empty
    EXPECT(slabs.slab.Push(&items[0]));
    EXPECT(slabs.slab.Push(&items[1]));
    EXPECT(slabs.slab.Push(&items[2]));
    // current == end: full, even though end < max; nothing changes.
    EXPECT_FALSE(slabs.slab.Push(&items[3]));
    PerCpuSlab::Slab* s = slabs.owned[cpu].slab();
    EXPECT_EQ(s->current, 3);
    EXPECT(s->items[3] == nullptr);
    EXPECT(slabs.slab.Pop() == &items[2]);
    EXPECT(slabs.slab.PopSlow() == &items[1]);
    EXPECT(slabs.slab.PushSlow(&items[3]));
    EXPECT(slabs.slab.Pop() == &items[3]);
    EXPECT(slabs.slab.Pop() == &items[0]);
    EXPECT(slabs.slab.Pop() == nullptr);
    EXPECT_EQ(s->current, 0);
  });
  for (int other = 0; other < NumCPUs(); ++other) {
    if (other != cpu) EXPECT_EQ(slabs.owned[other].slab()->current, 0);
  }
}

TEST_CASE("Grow and Shrink move end within max and current") {
  const int cpu = AllowedCpus().front();
  struct Case {
    const char* name;
    int max, end, current;
    bool grow;
    int n;
    int moved;
    int end_after;
  };
  const Case cases[] = {
      {"grow within max", 8, 2, 0, true, 3, 3, 5},
      {"grow capped by max", 8, 6, 0, true, 5, 2, 8},
      {"grow at max", 8, 8, 0, true, 1, 0, 8},
      {"shrink above current", 8, 6, 2, false, 3, 3, 3},
      {"shrink capped by current", 8, 6, 4, false, 5, 2, 4},
      {"shrink at current", 8, 4, 4, false, 1, 0, 4},
      {"zero", 8, 4, 0, true, 0, 0, 4},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    PerCpuSlab slab;
    OwnedSlab owned(c.max, c.end, c.current);
    slab.ReplaceSlab(cpu, owned.slab());
    OnCpu(cpu, [&] {
      EXPECT_EQ(c.grow ? slab.Grow(cpu, c.n) : slab.Shrink(cpu, c.n), c.moved);
    });
    EXPECT_EQ(owned.slab()->end, c.end_after);
    EXPECT_EQ(owned.slab()->current, c.current);
    slab.ReplaceSlab(cpu, nullptr);
  }
}

TEST_CASE("Grow and Shrink from another CPU change nothing") {
  const std::vector<int> cpus = AllowedCpus();
  if (cpus.size() < 2) return;
  const int cpu = cpus.front(), caller = cpus.back();
  PerCpuSlab slab;
  OwnedSlab owned(8, 4, 2);
  slab.ReplaceSlab(cpu, owned.slab());
  OnCpu(caller, [&] {
    EXPECT_EQ(slab.Grow(cpu, 2), 0);
    EXPECT_EQ(slab.Shrink(cpu, 2), 0);
  });
  EXPECT_EQ(owned.slab()->end, 4);
  slab.ReplaceSlab(cpu, nullptr);
}

TEST_CASE("a null push is fatal in slow mode") {
  PerCpuSlab slab;
  EXPECT_DEATH(slab.PushSlow(nullptr), "percpu_types:94] Check failed: item != 0 (0 vs. 0) ");
}

TEST_CASE("items pushed by many threads on all CPUs are popped exactly once") {
  Slabs slabs(64, 64);
  const int kThreads = 8, kRounds = 20000;
  std::vector<int> items(kThreads);
  std::atomic<long> pushed{0}, popped{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        if (slabs.slab.Push(&items[t])) ++pushed;
        if ((i & 1) != 0 && slabs.slab.Pop() != nullptr) ++popped;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  long held = 0;
  for (OwnedSlab& o : slabs.owned) held += o.slab()->current;
  EXPECT_EQ(held, pushed.load() - popped.load());
  EXPECT_GT(pushed.load(), 0);
}

}  // namespace
}  // namespace percpu
}  // namespace subtle
}  // namespace base

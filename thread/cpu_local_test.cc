#include "thread/cpu_local.h"

#include <stdint.h>

#include <atomic>
#include <thread>
#include <vector>

#include "testing/death.h"
#include "testing/test.h"

namespace thread {
namespace {

template <int N>
struct Bytes {
  char b[N];
};

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST_CASE("strides: whole cache lines for large types, shared lines for small ones") {
  CpuLocal<Bytes<72>> c72;
  CpuLocal<Bytes<48>> c48;
  CpuLocal<Bytes<64>> c64;
  CpuLocal<Bytes<33>> c33;
  CpuLocal<Bytes<32>> c32;
  const int cpus = base::NumCPUCores();
  REQUIRE_GE(cpus, 1);
  struct Case {
    const void* cpu0;
    const void* cpu1;
    long stride;
    uintptr_t offset;  // within the cache line
  };
  const Case cases[] = {
      {c72.DataForCpu(0), c72.DataForCpu(1), 128, 0},
      {c48.DataForCpu(0), c48.DataForCpu(1), 64, 0},
      {c64.DataForCpu(0), c64.DataForCpu(1), 64, 0},
      {c33.DataForCpu(0), c33.DataForCpu(1), 64, 0},
      {c32.DataForCpu(0), c32.DataForCpu(1), 64, 32},  // the higher of two slots
  };
  for (const Case& k : cases) {
    CAPTURE(k.stride);
    EXPECT_EQ(static_cast<long>(Addr(k.cpu1) - Addr(k.cpu0)), k.stride);
    EXPECT_EQ(Addr(k.cpu0) % 64, k.offset);
  }
}

TEST_CASE("small objects fill an array from its highest slot, and it comes and goes") {
  std::vector<CpuLocal<Bytes<16>>*> objects;
  for (int i = 0; i < 4; ++i) {
    objects.push_back(new CpuLocal<Bytes<16>>);
    internal::CheckCpuLocalInvariants(16);
  }
  // Slots 3, 2, 1 and 0 of one line.
  const uintptr_t line = Addr(objects[0]->DataForCpu(0)) & ~uintptr_t{63};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Addr(objects[i]->DataForCpu(0)), line + 16 * (3 - i));
  }
  // Sizes 13 to 16 share the slot size: a full array sends a 13-byte T to
  // a new one, at its highest slot.
  auto* other = new CpuLocal<Bytes<13>>;
  EXPECT_NE(Addr(other->DataForCpu(0)) & ~uintptr_t{63}, line);
  EXPECT_EQ(Addr(other->DataForCpu(0)) % 64, 48u);
  // Freeing one slot puts the full array back on the list, in front.
  delete objects[1];
  internal::CheckCpuLocalInvariants(16);
  objects[1] = new CpuLocal<Bytes<16>>;
  EXPECT_EQ(Addr(objects[1]->DataForCpu(0)), line + 32);
  delete other;
  for (auto* o : objects) {
    delete o;
    internal::CheckCpuLocalInvariants(16);
  }
}

TEST_CASE("copies are value-initialised, visited in core order and usable from any thread") {
  CpuLocal<std::atomic<int64_t>> counters;
  int visited = 0;
  for (auto it = counters.begin(); it != counters.end(); ++it) {
    EXPECT_EQ(it->load(), 0);
    EXPECT_EQ(&*it, counters.DataForCpu(visited));
    ++visited;
  }
  EXPECT_EQ(visited, base::NumCPUCores());

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) counters.pointer()->fetch_add(1);
    });
  }
  for (auto& t : threads) t.join();
  int64_t total = 0;
  for (const auto& c : counters) total += c.load();
  EXPECT_EQ(total, 40000);
}

TEST_CASE("misuse of the allocator is fatal") {
  EXPECT_DEATH(
      {
        char* data;
        long stride;
        internal::AllocateCpuLocal(0, &data, &stride);
      },
      "Pass sizeof(T) to AllocateCpuLocal()");
  EXPECT_DEATH(
      {
        char* data;
        long stride;
        internal::AllocateCpuLocal(8, &data, &stride);
        char* keep;
        internal::AllocateCpuLocal(8, &keep, &stride);
        internal::DeallocateCpuLocal(8, data);
        internal::DeallocateCpuLocal(8, data);
      },
      "Check failed: !header->free_slots.test(slot_id)");
}

}  // namespace
}  // namespace thread

// Pile: an unordered bag of items that any number of threads add to
// without locks and that one consumer later walks and empties. Every CPU
// appends to its own growing array (percpu_growing_array.h): a thread
// reserves the next slot of its CPU with a per-CPU compare-and-swap, then
// writes its item there, even if it moved to another CPU meanwhile.
//
//   Pile<CallData> pile;
//   pile.Init();
//   pile.Add({fn, arg});                       // any thread
//   pile.Iterate([](CallData d) { d.fn(d.arg); });   // alone
//
// Iterate and the destructor must not run while an Add is in progress on
// the same pile (the RCU domains guarantee this with their grace periods).
// A static pile is usable after Init(LinkerInitialized), before
// constructors run.
#ifndef COREVANE_API_BASE_PILE_H_
#define COREVANE_API_BASE_PILE_H_

#include <algorithm>
#include <cstdint>

#include "base/logging.h"
#include "base/macros.h"
#include "base/percpu.h"
#include "base/raw_logging.h"
#include "base/sysinfo.h"
#include "corevane/api/base/percpu_growing_array.h"

namespace corevane {
namespace api {
namespace base {
namespace rcu {

template <typename T>
class Pile {
 public:
  static constexpr int64_t items_per_page() {
    return PercpuGrowingArray::kPageSize / sizeof(T);
  }
  static constexpr int64_t max_items_per_cpu() {
    return items_per_page() * PercpuGrowingArray::kPages;
  }

  void Init() { InitWith(&::base::subtle::percpu::AllocHandle, false); }
  void Init(::base::LinkerInitialized) {
    InitWith(&::base::subtle::percpu::StaticAllocHandle, true);
  }
  ~Pile() {
    if (::base::subtle::percpu::IntFromHandle(counts_) != 0) {
      ::base::subtle::percpu::FreeHandle(counts_);
      ::base::subtle::percpu::FreeHandle(marks_);
    }
  }

  void Add(T item);

  // Whether no CPU holds an item.
  bool empty() const;

  // Hands every item to fn, CPU by CPU in the order each CPU received
  // them, and empties the pile. Gives back the memory above what this and
  // the previous walk needed.
  void Iterate(void (*fn)(T));

  // The items CPU cpu holds (for tests and diagnostics).
  int64_t count(int cpu) const { return Load(Count(cpu)); }
  // The slice bound kept by the previous walk on cpu.
  int64_t mark(int cpu) const { return Load(Mark(cpu)); }
  const PercpuGrowingArray& array() const { return array_; }

 private:
  template <typename U>
  friend class PileTestPeer;

  static int64_t Load(const int64_t* p) {
    return __atomic_load_n(p, __ATOMIC_RELAXED);
  }
  static void Store(int64_t* p, int64_t v) {
    __atomic_store_n(p, v, __ATOMIC_RELAXED);
  }
  int64_t* Count(int cpu) const {
    return ::base::subtle::percpu::GetPointer(counts_, cpu);
  }
  int64_t* Mark(int cpu) const {
    return ::base::subtle::percpu::GetPointer(marks_, cpu);
  }
  void InitWith(::base::subtle::percpu::Handle (*alloc)(), bool linker) {
    counts_ = alloc();
    marks_ = alloc();
    for (int cpu : Range(NumCPUs())) {
      Store(Mark(cpu), PercpuGrowingArray::kNumSlices);
    }
    if (linker) {
      array_.Init(::base::LINKER_INITIALIZED);
    } else {
      array_.Init();
    }
  }

  PercpuGrowingArray array_;
  ::base::subtle::percpu::Handle counts_;  // items appended per CPU
  ::base::subtle::percpu::Handle marks_;   // slice bound of the last walk
};

template <typename T>
void Pile<T>::Add(T item) {
  int cpu;
  int64_t i;
  for (;;) {
    cpu = ::base::subtle::percpu::GetCurrentCpu();
    int64_t* count = Count(cpu);
    i = Load(count);
    if (::base::subtle::percpu::CompareAndSwap(cpu, count, i, i + 1) == cpu) {
      break;
    }
  }
  // Slot i of cpu is ours now, wherever this thread runs next.
  RAW_CHECK(i < max_items_per_cpu(),
            "used too many items in a Pile. I am truly impressed this "
            "triggered.");
  const int64_t page = i / items_per_page();
  array_.Ensure(page, cpu);
  reinterpret_cast<T*>(array_.GetPage(page, cpu))[i % items_per_page()] = item;
}

template <typename T>
bool Pile<T>::empty() const {
  for (int cpu : Range(NumCPUs())) {
    if (Load(Count(cpu)) != 0) return false;
  }
  return true;
}

template <typename T>
void Pile<T>::Iterate(void (*fn)(T)) {
  const int64_t per_page = items_per_page();
  for (int cpu : Range(NumCPUs())) {
    const int64_t n = Load(Count(cpu));
    const int64_t pages = n / per_page + 1;
    int64_t remaining = n;
    for (int64_t p = 0; p < pages; ++p) {
      const int64_t k = std::min(remaining, per_page);
      if (k == 0) continue;
      const T* items = reinterpret_cast<const T*>(array_.GetPage(p, cpu));
      for (int64_t j = 0; j < k; ++j) fn(items[j]);
      remaining -= k;
    }
    CHECK(0 == remaining) << "n=" << n << " pages=" << pages
                          << " items_per_page=" << per_page;
    // Keep what both this walk and the previous one needed.
    const int64_t keep = PercpuGrowingArray::PageToSlice(n) + 1;
    for (int64_t s = std::max(keep, Load(Mark(cpu)));
         s < PercpuGrowingArray::kNumSlices; ++s) {
      array_.FreeSlice(static_cast<int>(s), cpu);
    }
    Store(Mark(cpu), keep);
    Store(Count(cpu), 0);
  }
}

}  // namespace rcu
}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_PILE_H_

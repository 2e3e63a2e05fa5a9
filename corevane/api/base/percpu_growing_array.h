// PercpuGrowingArray: one array of pages per CPU that grows without ever
// moving what it holds. Each CPU's array is 20 slices; slice s holds pages
// 2^s - 1 to 2^(s+1) - 2 (2^s pages) and is mapped from the kernel on first
// use, so that other threads may keep writing to the pages they reserved
// while the array grows. The consumer gives slices back when demand
// shrinks. Memory is mapped without the allocation hooks.
//
//   array.Ensure(page, cpu);
//   char* p = array.GetPage(page, cpu);   // 4096 bytes
//
// Ensure may run on any thread at any time (slices are installed once by
// compare-and-swap); FreeSlice and the destructor must run alone.
#ifndef COREVANE_API_BASE_PERCPU_GROWING_ARRAY_H_
#define COREVANE_API_BASE_PERCPU_GROWING_ARRAY_H_

#include <stddef.h>

#include <cstdint>

#include "base/macros.h"
#include "base/percpu.h"

namespace corevane {
namespace api {
namespace base {
namespace rcu {

// The index of the highest set bit of x; 0 for x of 0 and 1.
inline int Log2Floor(uint64_t x) { return x <= 1 ? 0 : 63 - __builtin_clzll(x); }

// The integers a to b - 1, for loops over CPUs.
class Range {
 public:
  class IntIterator {
   public:
    explicit IntIterator(int value) : value_(value) {}
    int operator*() const { return value_; }
    IntIterator& operator++() {
      ++value_;
      return *this;
    }
    bool operator!=(const IntIterator& other) const {
      return value_ != other.value_;
    }

   private:
    int value_;
  };

  explicit Range(int n) : Range(0, n) {}
  Range(int a, int b) : begin_(a), end_(b < a ? a : b) {}
  IntIterator begin() const { return IntIterator(begin_); }
  IntIterator end() const { return IntIterator(end_); }

 private:
  int begin_;
  int end_;
};

// A trivially constructible type: a static instance is usable after
// Init(LinkerInitialized) even before constructors run.
class PercpuGrowingArray {
 public:
  static constexpr size_t kPageSize = 4096;
  static constexpr int kNumSlices = 20;
  static constexpr int64_t kPages = (int64_t{1} << kNumSlices) - 1;

  static int PageToSlice(int64_t page) { return Log2Floor(page + 1); }
  static size_t SliceSize(int slice) { return kPageSize << slice; }

  // Takes one per-CPU handle per slice: dynamic ones, or (for static
  // objects) from the static pool, which the destructor never gives back.
  void Init();
  void Init(::base::LinkerInitialized);
  // Only after the dynamic Init: unmaps every slice and frees the handles.
  ~PercpuGrowingArray();

  // Maps the slice of page on cpu unless it is mapped.
  void Ensure(int64_t page, int cpu) {
    const int slice = PageToSlice(page);
    int64_t* word = ::base::subtle::percpu::GetPointer(handles_[slice], cpu);
    if (PREDICT_FALSE(__atomic_load_n(word, __ATOMIC_ACQUIRE) == 0)) {
      EnsureSliceSlow(word, slice, cpu);
    }
  }

  // The address of page on cpu; its slice must be mapped.
  char* GetPage(int64_t page, int cpu) const {
    const int slice = PageToSlice(page);
    const int64_t base = __atomic_load_n(
        ::base::subtle::percpu::GetPointer(handles_[slice], cpu),
        __ATOMIC_RELAXED);
    return reinterpret_cast<char*>(base) +
           (page - ((int64_t{1} << slice) - 1)) * static_cast<int64_t>(kPageSize);
  }

  // Unmaps slice on cpu if it is mapped.
  void FreeSlice(int slice, int cpu);

  // Whether slice is mapped on cpu.
  bool SliceMapped(int slice, int cpu) const {
    return __atomic_load_n(
               ::base::subtle::percpu::GetPointer(handles_[slice], cpu),
               __ATOMIC_ACQUIRE) != 0;
  }

 private:
  void EnsureSliceSlow(int64_t* word, int slice, int cpu);

  ::base::subtle::percpu::Handle handles_[kNumSlices];
  bool initialized_;  // after the dynamic Init only
};

}  // namespace rcu
}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_PERCPU_GROWING_ARRAY_H_

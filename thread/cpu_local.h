// CpuLocal<T>: one value of T per CPU core, so that updates from different
// cores touch different cache lines; a reader wanting the total walks all
// copies.
//
//   thread::CpuLocal<std::atomic<int64_t>> hits;
//   hits.pointer()->fetch_add(1);                  // this core's copy
//   int64_t total = 0;
//   for (const auto& h : hits) total += h.load();
//
// The caller may move to another core right after pointer(), so each copy
// must be safe for concurrent use on its own (a lock or atomics inside T).
// Copies of types of at most 32 bytes share cache lines with the copies of
// other CpuLocal objects of the same rounded size; larger ones get blocks
// of their own with a stride of whole cache lines.
#ifndef THREAD_CPU_LOCAL_H_
#define THREAD_CPU_LOCAL_H_

#include <new>

#include "base/cpuid/cpuid.h"
#include "base/macros.h"

namespace thread {
namespace internal {

// Storage for one T per core: *data is core 0's copy, core i's is at
// *data + i * *stride.
void AllocateCpuLocal(long type_size, char** data, long* stride);
// Gives back what AllocateCpuLocal returned for the same size.
void DeallocateCpuLocal(long type_size, char* data);
// Fatal when the list of arrays with free slots of this size is broken.
void CheckCpuLocalInvariants(long type_size);

}  // namespace internal

template <typename T>
class CpuLocal_Iterator {
 public:
  CpuLocal_Iterator(char* p, long stride) : p_(p), stride_(stride) {}
  CpuLocal_Iterator& operator++() {
    p_ += stride_;
    return *this;
  }
  bool operator!=(const CpuLocal_Iterator& other) const { return p_ != other.p_; }
  T& operator*() const { return *reinterpret_cast<T*>(p_); }
  T* operator->() const { return reinterpret_cast<T*>(p_); }

 private:
  char* p_;
  long stride_;
};

template <typename T>
class CpuLocal {
 public:
  static_assert(alignof(T) <= 64, "copies are aligned to at most a cache line");

  // Value-initialises every core's copy, in core order.
  CpuLocal() {
    internal::AllocateCpuLocal(sizeof(T), &data_, &stride_);
    for (int cpu = 0; cpu < base::NumCPUCores(); ++cpu) new (DataForCpu(cpu)) T();
  }

  ~CpuLocal() {
    for (int cpu = 0; cpu < base::NumCPUCores(); ++cpu) DataForCpu(cpu)->~T();
    internal::DeallocateCpuLocal(sizeof(T), data_);
  }

  // The copy of the core the caller runs on now.
  T* pointer() { return DataForCpu(base::CPUCoreId()); }

  T* DataForCpu(int cpu) const { return reinterpret_cast<T*>(data_ + cpu * stride_); }

  CpuLocal_Iterator<T> begin() const { return CpuLocal_Iterator<T>(data_, stride_); }
  CpuLocal_Iterator<T> end() const {
    return CpuLocal_Iterator<T>(reinterpret_cast<char*>(DataForCpu(base::NumCPUCores())),
                                stride_);
  }

 private:
  char* data_;
  long stride_;

  DISALLOW_COPY_AND_ASSIGN(CpuLocal);
};

}  // namespace thread

#endif  // THREAD_CPU_LOCAL_H_

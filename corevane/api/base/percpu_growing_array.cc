#include "corevane/api/base/percpu_growing_array.h"

#include <errno.h>
#include <sys/mman.h>

#include "base/malloc_hook.h"
#include "base/raw_logging.h"
#include "base/sysinfo.h"

namespace corevane {
namespace api {
namespace base {
namespace rcu {

using ::base::subtle::percpu::AllocHandle;
using ::base::subtle::percpu::FreeHandle;
using ::base::subtle::percpu::GetPointer;
using ::base::subtle::percpu::StaticAllocHandle;

void PercpuGrowingArray::Init() {
  for (int s = 0; s < kNumSlices; ++s) handles_[s] = AllocHandle();
  initialized_ = true;
}

void PercpuGrowingArray::Init(::base::LinkerInitialized) {
  for (int s = 0; s < kNumSlices; ++s) handles_[s] = StaticAllocHandle();
  initialized_ = false;
}

PercpuGrowingArray::~PercpuGrowingArray() {
  if (!initialized_) return;
  for (int s = 0; s < kNumSlices; ++s) {
    for (int cpu : Range(NumCPUs())) FreeSlice(s, cpu);
    FreeHandle(handles_[s]);
  }
}

void PercpuGrowingArray::EnsureSliceSlow(int64_t* word, int slice, int cpu) {
  const size_t size = SliceSize(slice);
  void* mapped = MallocHook::UnhookedMMap(nullptr, size, PROT_READ | PROT_WRITE,
                                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    RAW_LOG(FATAL, "Mapping slice %zu on %d failed: %d",
            static_cast<size_t>(slice), cpu, errno);
  }
  int64_t expected = 0;
  if (__atomic_compare_exchange_n(word, &expected,
                                  reinterpret_cast<int64_t>(mapped), false,
                                  __ATOMIC_RELEASE, __ATOMIC_ACQUIRE)) {
    return;
  }
  // Another thread installed its mapping first.
  if (MallocHook::UnhookedMUnmap(mapped, size) != 0) {
    RAW_LOG(FATAL, "Unmapping %p slice %d on %d failed: %d", mapped, slice, cpu,
            errno);
  }
}

void PercpuGrowingArray::FreeSlice(int slice, int cpu) {
  int64_t* word = GetPointer(handles_[slice], cpu);
  const int64_t mapped = __atomic_load_n(word, __ATOMIC_ACQUIRE);
  if (mapped == 0) return;
  __atomic_store_n(word, 0, __ATOMIC_RELEASE);
  void* address = reinterpret_cast<void*>(mapped);
  if (MallocHook::UnhookedMUnmap(address, SliceSize(slice)) != 0) {
    RAW_LOG(FATAL, "Unmapping %p slice %d on %d failed: %d", address, slice,
            cpu, errno);
  }
}

}  // namespace rcu
}  // namespace base
}  // namespace api
}  // namespace corevane

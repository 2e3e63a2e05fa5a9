// The memory releaser: a thread "MemoryReleaser" that asks the allocator to
// return malloc_release_bytes_per_sec bytes of free memory to the system
// every second, and to free the per-CPU caches of CPUs the process may no
// longer run on. Started by the module initialiser
// "malloc_memory_release_thread" when the rate is above 0. The allocator is
// reached through MallocExtension, whose default does nothing.
#ifndef THREAD_MEMORY_RELEASER_H_
#define THREAD_MEMORY_RELEASER_H_

#include "base/commandlineflags.h"
#include "base/integral_types.h"

DECLARE_int64(malloc_release_bytes_per_sec);

namespace thread {
namespace internal {

// Starts the releaser thread unless the rate is 0 or less.
void StartMemoryReleaser();

// Frees the per-CPU caches of the CPUs that left the process's affinity
// since the previous call (none on the first), when the allocator has
// per-CPU caches active.
void ReleasePerCpuMemory();

}  // namespace internal
}  // namespace thread

#endif  // THREAD_MEMORY_RELEASER_H_

#include "base/auxiliary/synchronization_profiling.h"

// TODO(sync): sampling, the profile table and the trace file wait for the
// contention profiler; until then contention is observed and dropped here.

namespace base {

void SubmitMutexProfileData(int64_t) {}

void SubmitSpinLockProfileData(const void*, int64_t) {}

void SampledTraceMutex(const char*, const void*, int64_t) {}

void SampledTraceSpinlock(const char*, const void*, int64_t) {}

void SampledTraceCV(const char*, const void*) {}

}  // namespace base

// The entry points through which the lock code reports contention: sampled
// profile data for contended Mutex releases and spin-lock acquisitions, and
// sampled trace lines for contended releases and condition-variable
// operations. They never block and never allocate.
//
// Contention is not collected yet: the sampled profile table and the trace
// file arrive with the contention profiler, and until then every call
// returns at once. The lock code already calls them at their final places.
#ifndef BASE_AUXILIARY_SYNCHRONIZATION_PROFILING_H_
#define BASE_AUXILIARY_SYNCHRONIZATION_PROFILING_H_

#include <cstdint>

namespace base {

// A contended Mutex release whose first woken waiter started waiting at
// start_cycles (CycleClock).
void SubmitMutexProfileData(int64_t start_cycles);

// A spin lock acquired after waiting wait_cycles.
void SubmitSpinLockProfileData(const void* lock, int64_t wait_cycles);

// Trace events: a contended Mutex release, a spin-lock wait, and a
// condition-variable operation ("Wait", "Unwait", "Signal wakeup",
// "SignalAll wakeup").
void SampledTraceMutex(const char* name, const void* mutex, int64_t cycles);
void SampledTraceSpinlock(const char* name, const void* lock, int64_t cycles);
void SampledTraceCV(const char* name, const void* cv);

}  // namespace base

#endif  // BASE_AUXILIARY_SYNCHRONIZATION_PROFILING_H_

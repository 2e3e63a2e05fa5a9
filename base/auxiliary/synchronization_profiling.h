// Contention profiling and lock tracing: two cheap, sampled observers of
// lock contention that run inside the lock code and never block.
//
// The contention profile records, for a random one in synch_profile_period
// contended Mutex releases and spin-lock waits, the stack (16 frames) and
// the cycles the waiters were blocked, aggregated by stack in a fixed table
// of 512 buckets of 2 entries. The contention page reads it as text
// (GetMutexProfileData), the profile encoder as a base::Profile
// (GetMutexProfile), others as wait seconds and percentages.
//
// The lock trace writes a random one in synch_contend_trace contended
// releases and spin-lock waits, and one in synch_cv_trace condition-variable
// operations, as one line each with a timestamp and a stack, to the file
// synch_trace_file (created in the logging directories when it names no
// directory).
//
// Thread-safety: the recording paths only try-lock their own spin locks and
// drop a sample when busy; the readers take the profile's lock and copy the
// table out before formatting.
#ifndef BASE_AUXILIARY_SYNCHRONIZATION_PROFILING_H_
#define BASE_AUXILIARY_SYNCHRONIZATION_PROFILING_H_

#include <stdio.h>

#include <cstdint>
#include <string>

#include "base/commandlineflags_declare.h"

DECLARE_int32(synch_profile_period);
DECLARE_int32(synch_contend_trace);
DECLARE_int32(synch_cv_trace);
DECLARE_string(synch_trace_file);
DECLARE_bool(synch_trace_to_file);
DECLARE_int32(synch_stack_depth);
DECLARE_int32(synch_blocked_threshold_cycles);
DECLARE_bool(synch_use_stack_pointer_for_compression);

namespace base {

class Profile;

// A sampling draw on the generator *word: false when n is 0, else whether
// the word's current value is divisible by n; the word then advances
// (shifted left by one, XOR 0x400007 when its top bit was set). Concurrent
// callers may draw the same value.
bool OneIn(uint32_t* word, int32_t n);

// A contended Mutex release whose first woken waiter started waiting at
// start_cycles (CycleClock).
void SubmitMutexProfileData(int64_t start_cycles);
// A spin lock acquired after waiting wait_cycles; the profiler's own locks
// are never sampled.
void SubmitSpinLockProfileData(const void* lock, int64_t wait_cycles);
// Records the current stack with cycles.
void RecordLockProfileData(int64_t cycles);
// Adds a sample of cycles for the stack frames[0, depth) (at most 16) to
// the table; dropped when the table is busy.
void AddStackTrace(void* const* frames, int depth, int64_t cycles);

// Estimated seconds threads waited: since the process started, and since
// the last reset (then *reset_ms, when not null, gets the reset's uptime;
// the caller holds the profile's lock, which the other functions take).
double GetMutexWaitSeconds();
double GetMutexWaitSecondsAndLastReset(int64_t* reset_ms);
// Wait seconds since the reset per second elapsed, in percent.
double GetMutexWaitPercentage();

// Patterns of the release and profiling functions to leave out of lock
// profile stacks, comma-separated.
const char* GetLockProfileBlackList();

// A copy of the profile, owned by the caller; *period gets the sampling
// period and *elapsed_ns the time since the last reset.
Profile* GetMutexProfile(int64_t* period, int64_t* elapsed_ns);

// Trace events: a contended Mutex release, a spin-lock wait, and a
// condition-variable operation ("Wait", "Unwait", "Signal wakeup",
// "SignalAll wakeup").
void SampledTraceMutex(const char* name, const void* mutex, int64_t cycles);
void SampledTraceSpinlock(const char* name, const void* lock, int64_t cycles);
void SampledTraceCV(const char* name, const void* cv);

// fopen(path, "w"); on failure a line on stderr and null.
FILE* OpenTraceFile(const char* path);

}  // namespace base

// Adds the profile's text form to *out; zeroes the profile, keeping its
// wait estimate in the running total.
void GetMutexProfileData(std::string* out);
void ResetMutexProfileData();

#endif  // BASE_AUXILIARY_SYNCHRONIZATION_PROFILING_H_

// The CPU profiler: samples the stack of whichever thread a profiling tick
// interrupts and writes the samples to a profile file.
//
//   if (ProfilerStart("/tmp/prof")) { ... ProfilerStop(); }
//
// At start-up the "profiler" module initializer starts a profile when the
// cpu_profile flag or the CPUPROFILE environment variable names a file; a
// running profile is completed at exit. The control functions are
// thread-safe and must not be called from signal handlers.
#ifndef BASE_CPU_PROFILER_H_
#define BASE_CPU_PROFILER_H_

#include <time.h>

extern "C" {

// Caller options of ProfilerStartWithOptions.
struct ProfilerOptions {
  // When set, a tick is recorded only on threads where it returns nonzero.
  int (*filter_in_thread)(void* arg);
  void* filter_in_thread_arg;
};

// What ProfilerGetCurrentState reports.
struct ProfilerState {
  int enabled;
  time_t start_time;
  char profile_name[1024];
  int samples_gathered;
};

// Nonzero on success; 0 when profiling already runs or fname cannot be
// created. options may be null.
int ProfilerStart(const char* fname);
int ProfilerStartWithOptions(const char* fname, const ProfilerOptions* options);
void ProfilerStop();
// Writes the samples gathered so far to the file.
void ProfilerFlush();
int ProfilingIsEnabledForAllThreads();
void ProfilerGetCurrentState(ProfilerState* state);
// Registers the calling thread with the tick source.
void ProfilerRegisterThread();

}  // extern "C"

// A per-process file name from the environment variable env_name: its
// value the first time (the variable is then marked in place, so that
// children that inherit it know), and value + "_" + pid in a process that
// inherited the mark. False when the variable is unset or empty. path must
// hold PATH_MAX bytes.
bool GetUniquePathFromEnv(const char* env_name, char* path);

#endif  // BASE_CPU_PROFILER_H_

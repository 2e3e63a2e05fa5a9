#include "base/cpu_profiler.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "base/commandlineflags.h"
#include "base/mutex.h"
#include "base/profile_handler.h"
#include "base/profiledata.h"
#include "base/raw_logging.h"
#include "base/signal_context.h"
#include "base/spinlock.h"
#include "base/stacktrace.h"
#include "base/strerror.h"
#include "base/tavrel_initializer.h"

DEFINE_string(cpu_profile, "",
              "Profile file name (used if CPUPROFILE env var not specified)");

namespace {

// Binds the sample collector to the tick stream.
class CpuProfiler {
 public:
  CpuProfiler();

  bool Start(const char* fname, const ProfilerOptions* options);
  void Stop();
  void FlushTable();
  bool Enabled();
  void GetCurrentState(ProfilerState* state);

  static void InitInstance();
  static void StopProfilerInstance();

  static CpuProfiler* instance_;  // guarded by instance_mutex_; never deleted
  static Mutex instance_mutex_;

 private:
  static void prof_handler(int sig, siginfo_t* info, void* ucontext, void* cpu_profiler);

  void EnableHandler();
  void DisableHandler();

  SpinLock lock_;
  ProfileData collector_;                    // guarded by lock_
  int (*filter_)(void*);                     // guarded by lock_
  void* filter_arg_;                         // guarded by lock_
  ProfileHandlerToken* prof_handler_token_;  // guarded by lock_
};

CpuProfiler* CpuProfiler::instance_ = nullptr;
Mutex CpuProfiler::instance_mutex_(base::LINKER_INITIALIZED);

CpuProfiler::CpuProfiler()
    : filter_(nullptr), filter_arg_(nullptr), prof_handler_token_(nullptr) {}

bool CpuProfiler::Start(const char* fname, const ProfilerOptions* options) {
  SpinLockHolder cl(&lock_);
  if (collector_.enabled()) return false;
  ProfileHandlerState prof_handler_state;
  ProfileHandlerGetState(&prof_handler_state);
  ProfileData::Options collector_options;
  collector_options.set_frequency(prof_handler_state.frequency);
  if (!collector_.Start(fname, collector_options)) return false;
  filter_ = nullptr;
  if (options != nullptr && options->filter_in_thread != nullptr) {
    filter_ = options->filter_in_thread;
    filter_arg_ = options->filter_in_thread_arg;
  }
  EnableHandler();
  return true;
}

void CpuProfiler::Stop() {
  SpinLockHolder cl(&lock_);
  if (!collector_.enabled()) return;
  DisableHandler();
  collector_.Stop();
}

void CpuProfiler::FlushTable() {
  SpinLockHolder cl(&lock_);
  if (!collector_.enabled()) return;
  DisableHandler();
  collector_.FlushTable();
  EnableHandler();
}

bool CpuProfiler::Enabled() {
  SpinLockHolder cl(&lock_);
  return collector_.enabled();
}

void CpuProfiler::GetCurrentState(ProfilerState* state) {
  ProfileData::State collector_state;
  {
    SpinLockHolder cl(&lock_);
    collector_.GetCurrentState(&collector_state);
  }
  state->enabled = collector_state.enabled;
  state->start_time = static_cast<time_t>(collector_state.start_time);
  state->samples_gathered = collector_state.samples_gathered;
  const size_t buf_size = sizeof(state->profile_name);
  const size_t n = strnlen(collector_state.profile_name, buf_size - 1);
  memcpy(state->profile_name, collector_state.profile_name, n);
  state->profile_name[n] = '\0';
}

void CpuProfiler::EnableHandler() {
  RAW_CHECK(prof_handler_token_ == nullptr, "SIGPROF handler already registered");
  prof_handler_token_ = ProfileHandlerRegisterCallback(prof_handler, this);
  RAW_CHECK(prof_handler_token_ != nullptr, "Failed to set up SIGPROF handler");
}

void CpuProfiler::DisableHandler() {
  RAW_CHECK(prof_handler_token_ != nullptr, "SIGPROF handler is not registered");
  ProfileHandlerUnregisterCallback(prof_handler_token_);
  prof_handler_token_ = nullptr;
}

// Runs in signal context under the tick source's signal lock.
void CpuProfiler::prof_handler(int, siginfo_t*, void* ucontext, void* cpu_profiler) {
  CpuProfiler* instance = static_cast<CpuProfiler*>(cpu_profiler);
  if (instance->filter_ != nullptr && (*instance->filter_)(instance->filter_arg_) == 0) {
    return;
  }
  void* stack[ProfileData::kMaxStackDepth];
  stack[0] = GetPC(ucontext);
  const int depth = GetStackTraceWithContext(stack + 1, ProfileData::kMaxStackDepth - 1,
                                             2, ucontext, nullptr);
  instance->collector_.Add(depth + 1, stack);
}

void CpuProfiler::InitInstance() {
  MutexLock l(&instance_mutex_);
  if (instance_ != nullptr) return;
  instance_ = new CpuProfiler();
  atexit(StopProfilerInstance);
  at_quick_exit(StopProfilerInstance);
}

void CpuProfiler::StopProfilerInstance() {
  MutexLock l(&instance_mutex_);
  RAW_CHECK(instance_ != nullptr, "StopProfilerInstance called without InitInstance");
  instance_->Stop();
}

// Starts profiling into the file that the flag or the environment names.
void StartProfilerFromFlagOrEnvironment() {
  char fname[PATH_MAX];
  if (!FLAGS_cpu_profile.empty()) {
    snprintf(fname, sizeof(fname), "%s", FLAGS_cpu_profile.c_str());
  } else {
    if (!GetUniquePathFromEnv("CPUPROFILE", fname)) return;
    if (getuid() != geteuid() || getgid() != getegid()) {
      RAW_LOG(WARNING,
              "Refusing to honor CPUPROFILE environment for set{u,g}id binary. "
              "Please use explicit --cpu_profile flag instead.");
      return;
    }
  }
  if (!ProfilerStart(fname)) {
    const int saved_errno = errno;
    char text[128];
    posix_strerror_r(saved_errno, text, sizeof(text));
    RAW_LOG(FATAL, "Can't turn on cpu profiling for '%s': %s\n", fname, text);
  }
}

}  // namespace

bool GetUniquePathFromEnv(const char* env_name, char* path) {
  char* envval = getenv(env_name);
  if (envval == nullptr || *envval == '\0') return false;
  if ((envval[0] & 0x80) == 0) {
    snprintf(path, PATH_MAX, "%s", envval);
    envval[0] = static_cast<char>(envval[0] | 0x80);
  } else {
    snprintf(path, PATH_MAX, "%s_%u", envval, static_cast<unsigned>(getpid()));
    path[0] = static_cast<char>(path[0] & 0x7f);
  }
  return true;
}

extern "C" {

int ProfilerStart(const char* fname) { return ProfilerStartWithOptions(fname, nullptr); }

int ProfilerStartWithOptions(const char* fname, const ProfilerOptions* options) {
  CpuProfiler::InitInstance();
  return CpuProfiler::instance_->Start(fname, options) ? 1 : 0;
}

void ProfilerStop() {
  MutexLock l(&CpuProfiler::instance_mutex_);
  if (CpuProfiler::instance_ == nullptr) {
    RAW_LOG(WARNING, "ProfilerStop called before ProfilerStart");
    return;
  }
  CpuProfiler::instance_->Stop();
}

void ProfilerFlush() {
  MutexLock l(&CpuProfiler::instance_mutex_);
  if (CpuProfiler::instance_ == nullptr) {
    RAW_LOG(WARNING, "ProfilerFlush called before ProfilerStart");
    return;
  }
  CpuProfiler::instance_->FlushTable();
}

int ProfilingIsEnabledForAllThreads() {
  MutexLock l(&CpuProfiler::instance_mutex_);
  return CpuProfiler::instance_ != nullptr && CpuProfiler::instance_->Enabled();
}

void ProfilerGetCurrentState(ProfilerState* state) {
  MutexLock l(&CpuProfiler::instance_mutex_);
  if (CpuProfiler::instance_ == nullptr) {
    memset(state, 0, sizeof(*state));
    return;
  }
  CpuProfiler::instance_->GetCurrentState(state);
}

void ProfilerRegisterThread() { ProfileHandlerRegisterThread(); }

}  // extern "C"

REGISTER_MODULE_INITIALIZER(profiler, { StartProfilerFromFlagOrEnvironment(); });

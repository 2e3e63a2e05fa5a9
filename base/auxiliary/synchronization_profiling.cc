#include "base/auxiliary/synchronization_profiling.h"

#include <errno.h>
#include <locale.h>
#include <pthread.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "base/commandlineflags.h"
#include "base/cycleclock.h"
#include "base/debug_writers.h"
#include "base/log_files.h"
#include "base/process_state.h"
#include "base/profile.h"
#include "base/spinlock.h"
#include "base/stack_dump.h"
#include "base/stacktrace.h"
#include "base/time/time.h"
#include "base/tracecontext_ktrace.h"

DEFINE_int32(synch_profile_period, 100,
             "if non-zero, collect contended mutex and spinlock stack traces at random with "
             "probability 1/synch_profile_period");
DEFINE_int32(synch_contend_trace, 0,
             "if non-zero, trace contended mutex operations at random with probability "
             "1/synch_contend_trace");
DEFINE_int32(synch_cv_trace, 0,
             "if non-zero, trace CondVar operations at random with probability 1/synch_cv_trace");
DEFINE_string(synch_trace_file, "tavrel_synch.trace",
              "trace file name for synch_contend_trace and synch_cv_trace.  If path is not "
              "specified, it will be created in logging directories.");
DEFINE_bool(synch_trace_to_file, true, "enable tracing to file");
DEFINE_int32(synch_stack_depth, 40,
             "on contention, output the top synch_stack_depth activiation records.  Regardless "
             "of the requested synch_stack_depth, never output more than 40.");
DEFINE_int32(synch_blocked_threshold_cycles, 0,
             "do not output traces for blocked time less than synch_blocked_threshold_cycles.");
DEFINE_bool(synch_use_stack_pointer_for_compression, false,
            "if true, don't output a stack trace if it has a stack pointer for which we have "
            "already outputted the trace.");

namespace base {

namespace {

constexpr int kBuckets = 512;
constexpr int kEntriesPerBucket = 2;
constexpr int kProfileFrames = 16;
constexpr int kMaxTraceFrames = 40;

struct ProfileEntry {
  int64_t total_cycles;  // sum of the sampled blocked cycles
  int32_t count;         // samples; 0: empty
  int32_t depth;
  void* frames[kProfileFrames];
};

struct MutexProfileData {
  ProfileEntry buckets[kBuckets][kEntriesPerBucket];
  int64_t reset_time_ms;  // uptime at the last reset
  int64_t discarded;      // samples with a negative duration
};

SpinLock mutex_profile_mu(base::LINKER_INITIALIZED);
MutexProfileData mutex_profile_data;  // guarded by mutex_profile_mu
double wait_seconds_at_last_reset;    // guarded by mutex_profile_mu

// Sampling generators; read and written without atomic read-modify-write.
uint32_t pprof_rand = 1;
uint32_t trace_rand = 1;

SpinLock trace_mu(base::LINKER_INITIALIZED);
FILE* trace_fp;  // guarded by trace_mu; opened on the first sampled event
// Stack pointers already traced with their stacks: 64 sets of 4.
uintptr_t stack_trace_cache[256];  // guarded by trace_mu

bool IsProfilerLock(const void* lock) { return lock == &mutex_profile_mu || lock == &trace_mu; }

// The wait seconds the table stands for (mutex_profile_mu held).
double EstimatedWaitSecondsLocked(const MutexProfileData& data) {
  int64_t cycles = 0;
  for (const auto& bucket : data.buckets) {
    for (const ProfileEntry& e : bucket) {
      if (e.count != 0) cycles += e.total_cycles;
    }
  }
  return static_cast<double>(FLAGS_synch_profile_period) * static_cast<double>(cycles) /
         CycleClock::Frequency();
}

// A copy of the table taken under the lock.
std::unique_ptr<MutexProfileData> CopyProfile() {
  std::unique_ptr<MutexProfileData> copy(new MutexProfileData);
  SpinLockHolder l(&mutex_profile_mu);
  *copy = mutex_profile_data;
  return copy;
}

class ContentionProfile : public Profile {
 public:
  ContentionProfile(int64_t period, std::unique_ptr<MutexProfileData> data)
      : period_(period),
        cycles_per_usec_(CycleClock::Frequency() / 1000000.0),
        data_(std::move(data)) {}

  std::string old_format_title() const override { return "contentionz"; }

  void Iterate(void* arg, void (*callback)(void* arg, const Entry& entry)) const override {
    for (const auto& bucket : data_->buckets) {
      for (const ProfileEntry& e : bucket) {
        if (e.count == 0) continue;
        Entry entry;
        entry.sum = static_cast<int64_t>(static_cast<double>(e.total_cycles) *
                                         static_cast<double>(period_) / cycles_per_usec_);
        entry.count = static_cast<int32_t>(e.count * period_);
        entry.depth = e.depth;
        entry.stack = e.frames;
        callback(arg, entry);
      }
    }
  }

 private:
  const int64_t period_;
  const double cycles_per_usec_;
  const std::unique_ptr<MutexProfileData> data_;
};

locale_t CLocale() {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c_locale;
}

// Whether sp was traced before (trace_mu held); notes it when not.
bool SeenStackPointer(uintptr_t sp) {
  const int set = static_cast<int>((sp ^ (sp >> 16)) & 63);
  uintptr_t* ways = &stack_trace_cache[set * 4];
  int found = -1, empty = -1;
  for (int i = 0; i < 4; i++) {
    if (ways[i] == sp && found < 0) found = set * 4 + i;
    if (ways[i] == 0 && empty < 0) empty = i;
  }
  // Clear one slot at random, so that the cache keeps turning over.
  const int r = static_cast<int>(CycleClock::Now() & 255);
  if (r != found) stack_trace_cache[r] = 0;
  if (found >= 0) return true;
  if (empty >= 0 && ways[empty] == 0) {
    ways[empty] = sp;
  } else {
    ways[r & 3] = sp;
  }
  return false;
}

// Opens the trace file and writes its header (trace_mu held).
void OpenTrace() {
  const std::string& name = FLAGS_synch_trace_file;
  if (name.empty()) {
    FLAGS_synch_trace_to_file = false;
    return;
  }
  if (name.find('/') == std::string::npos) {
    for (const std::string& dir : ::GetLoggingDirectories()) {
      trace_fp = OpenTraceFile((dir + "/" + name).c_str());
      if (trace_fp != nullptr) break;
    }
  } else {
    trace_fp = OpenTraceFile(name.c_str());
  }
  if (trace_fp == nullptr) {
    FLAGS_synch_trace_to_file = false;
    return;
  }
  ::DumpAddressMap(DebugWriteToFile, trace_fp);
  fprintf(trace_fp, "--- Trace: ---\nsampling period = %d\n",
          FLAGS_synch_contend_trace > FLAGS_synch_cv_trace ? FLAGS_synch_contend_trace
                                                          : FLAGS_synch_cv_trace);
}

void Trace(const char* name, const void* object, int64_t value, const char* text,
           bool annotate) {
  if (!trace_mu.TryLock()) return;  // busy: drop the event
  if (trace_fp == nullptr) OpenTrace();
  if (trace_fp != nullptr) {
    const double t = static_cast<double>(ToUnixMicros(Now())) / 1e6;
    if (annotate || FLAGS_rpc_add_ktrace_annotations) {
      // Markers a kernel tracer can find: the microseconds of t.
      syscall(SYS_getppid, 9999);
      syscall(SYS_getpid, static_cast<long>(static_cast<int64_t>(t * 1e6 + 0.5) % 1000000));
    }
    const uintptr_t sp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    int depth = FLAGS_synch_stack_depth;
    if (depth < 0 || depth > kMaxTraceFrames) depth = kMaxTraceFrames;
    const locale_t old = uselocale(CLocale());
    if (FLAGS_synch_use_stack_pointer_for_compression && text == nullptr &&
        SeenStackPointer(sp)) {
      fprintf(trace_fp, "%17.6f %lld %llu @\n", t, static_cast<long long>(value),
              static_cast<unsigned long long>(sp));
    } else {
      fprintf(trace_fp, "%17.6f %s  obj %p thread %lu %lld %llu @", t, name, object,
              static_cast<unsigned long>(pthread_self()), static_cast<long long>(value),
              static_cast<unsigned long long>(sp));
      if (text != nullptr) {
        fprintf(trace_fp, "%s\n", text);
      } else {
        void* frames[kMaxTraceFrames];
        const int n = GetStackTrace(frames, depth, 2);
        for (int i = 0; i < n; i++) fprintf(trace_fp, "\t%p", frames[i]);
        fprintf(trace_fp, "\n");
      }
    }
    uselocale(old);
  }
  trace_mu.Unlock();
}

}  // namespace

void AddStackTrace(void* const* frames, int depth, int64_t cycles) {
  uint64_t h = 0;
  for (int i = 0; i < depth; i++) {
    h += reinterpret_cast<uintptr_t>(frames[i]);
    h *= 1025;
    h ^= h >> 6;
  }
  const uint64_t h9 = h * 9;
  const int bucket = static_cast<int>((h9 ^ (h9 >> 11)) & (kBuckets - 1));
  if (!mutex_profile_mu.TryLock()) return;  // busy: drop the sample
  if (cycles < 0) {
    mutex_profile_data.discarded++;
  } else {
    ProfileEntry* entries = mutex_profile_data.buckets[bucket];
    ProfileEntry* found = nullptr;
    for (int i = 0; i < kEntriesPerBucket && found == nullptr; i++) {
      if (entries[i].count != 0 && entries[i].depth == depth &&
          memcmp(entries[i].frames, frames, depth * sizeof(void*)) == 0) {
        found = &entries[i];
      }
    }
    if (found != nullptr) {
      found->total_cycles += cycles;
      found->count++;
    } else {
      ProfileEntry* victim = &entries[0];
      if (entries[1].total_cycles < entries[0].total_cycles) victim = &entries[1];
      victim->total_cycles = cycles;
      victim->count = 1;
      victim->depth = depth;
      memcpy(victim->frames, frames, depth * sizeof(void*));
    }
  }
  mutex_profile_mu.Unlock();
}

bool OneIn(uint32_t* word, int32_t n) {
  if (n == 0) return false;
  const uint32_t r = __atomic_load_n(word, __ATOMIC_RELAXED);
  __atomic_store_n(word, (r << 1) ^ ((r & 0x80000000u) != 0 ? 0x400007u : 0u),
                   __ATOMIC_RELAXED);
  return r % static_cast<uint32_t>(n) == 0;
}

void SubmitMutexProfileData(int64_t start_cycles) {
  if (OneIn(&pprof_rand, FLAGS_synch_profile_period)) {
    RecordLockProfileData(CycleClock::Now() - start_cycles);
  }
}

void SubmitSpinLockProfileData(const void* lock, int64_t wait_cycles) {
  if (IsProfilerLock(lock)) return;
  if (OneIn(&pprof_rand, FLAGS_synch_profile_period)) RecordLockProfileData(wait_cycles);
}

void RecordLockProfileData(int64_t cycles) {
  void* frames[kProfileFrames];
  const int depth = GetStackTrace(frames, kProfileFrames, 1);
  AddStackTrace(frames, depth, cycles);
}

double GetMutexWaitSecondsAndLastReset(int64_t* reset_ms) {
  if (reset_ms != nullptr) *reset_ms = mutex_profile_data.reset_time_ms;
  return EstimatedWaitSecondsLocked(mutex_profile_data);
}

double GetMutexWaitSeconds() {
  SpinLockHolder l(&mutex_profile_mu);
  return wait_seconds_at_last_reset + GetMutexWaitSecondsAndLastReset(nullptr);
}

double GetMutexWaitPercentage() {
  int64_t reset_ms;
  double seconds;
  {
    SpinLockHolder l(&mutex_profile_mu);
    seconds = GetMutexWaitSecondsAndLastReset(&reset_ms);
  }
  const double elapsed = static_cast<double>(GetUptimeInMs() - reset_ms) / 1000.0;
  return elapsed > 0 ? seconds / elapsed * 100.0 : 0.0;
}

const char* GetLockProfileBlackList() {
#define QUARROW_CLONE "(?:\\[clone \\.cmo\\.\\d+\\])?,"
  return "base::RecordLockProfileData" QUARROW_CLONE "base::SubmitMutexProfileData" QUARROW_CLONE
         "base::SubmitSpinLockProfileData" QUARROW_CLONE "Mutex::Unlock" QUARROW_CLONE
         "Mutex::UnlockSlow" QUARROW_CLONE "Mutex::ReaderUnlock" QUARROW_CLONE
         "MutexLock::~MutexLock" QUARROW_CLONE "SpinLock::Unlock" QUARROW_CLONE
         "SpinLock::SlowUnlock" QUARROW_CLONE "SpinLockHolder::~SpinLockHolder" QUARROW_CLONE;
#undef QUARROW_CLONE
}

Profile* GetMutexProfile(int64_t* period, int64_t* elapsed_ns) {
  std::unique_ptr<MutexProfileData> copy = CopyProfile();
  *period = FLAGS_synch_profile_period;
  *elapsed_ns = (GetUptimeInMs() - copy->reset_time_ms) * 1000000;
  return new ContentionProfile(*period, std::move(copy));
}

void SampledTraceMutex(const char* name, const void* mutex, int64_t cycles) {
  if (FLAGS_synch_trace_to_file && cycles > FLAGS_synch_blocked_threshold_cycles &&
      OneIn(&trace_rand, FLAGS_synch_contend_trace)) {
    Trace(name, mutex, cycles, nullptr, false);
  }
}

void SampledTraceSpinlock(const char* name, const void* lock, int64_t cycles) {
  if (IsProfilerLock(lock)) return;
  SampledTraceMutex(name, lock, cycles);
}

void SampledTraceCV(const char* name, const void* cv) {
  if (FLAGS_synch_trace_to_file && OneIn(&trace_rand, FLAGS_synch_cv_trace)) {
    Trace(name, cv, CycleClock::Now(), nullptr, false);
  }
}

FILE* OpenTraceFile(const char* path) {
  FILE* fp = fopen(path, "w");
  if (fp == nullptr) {
    fprintf(stderr, "synchronization.cc: failed to open trace file %s, errno %d\n", path, errno);
  }
  return fp;
}

}  // namespace base

void GetMutexProfileData(std::string* out) {
  std::unique_ptr<base::MutexProfileData> copy = base::CopyProfile();
  char line[256];
  snprintf(line, sizeof(line),
           "--- contentionz 1 ---\ncycles/second = %.0f\nsampling period = %d\nms since reset = "
           "%lld\ndiscarded samples = %lld\n",
           CycleClock::Frequency(), FLAGS_synch_profile_period,
           static_cast<long long>(base::GetUptimeInMs() - copy->reset_time_ms),
           static_cast<long long>(copy->discarded));
  out->append(line);
  for (const auto& bucket : copy->buckets) {
    for (const base::ProfileEntry& e : bucket) {
      if (e.count == 0) continue;
      snprintf(line, sizeof(line), "%10lld %8d @", static_cast<long long>(e.total_cycles),
               e.count);
      out->append(line);
      for (int i = 0; i < e.depth; i++) {
        snprintf(line, sizeof(line), " %p", e.frames[i]);
        out->append(line);
      }
      out->append("\n");
    }
  }
  DumpAddressMap(DebugWriteToString, out);
}

void ResetMutexProfileData() {
  SpinLockHolder l(&base::mutex_profile_mu);
  base::wait_seconds_at_last_reset += base::EstimatedWaitSecondsLocked(base::mutex_profile_data);
  memset(static_cast<void*>(&base::mutex_profile_data), 0, sizeof(base::mutex_profile_data));
  base::mutex_profile_data.reset_time_ms = base::GetUptimeInMs();
}

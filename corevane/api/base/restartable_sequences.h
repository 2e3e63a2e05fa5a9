// RestartableSequences: the thin layer between the per-CPU data
// (base/percpu.h) and the corevane kernel's restartable-sequence extension,
// reached through the rseq call of TavrelSyscalls. It answers whether the
// extension may be used, registers the process's critical region and a
// thread's CPU-number word, and fences sets of CPUs (in the kernel when it
// offers the fence, else by running the calling thread once on each CPU).
//
// The contract per-CPU code relies on: once a thread registered its word,
// the kernel keeps it equal to the thread's CPU; a registered thread
// interrupted with its instruction pointer in [start, end) resumes at the
// restart address with r10 holding the interrupted address; a fence
// returns only after every fenced CPU has interrupted the registered
// thread it was running, if any.
//
// Thread-safe; the probe is idempotent and may run on several threads.
#ifndef COREVANE_API_BASE_RESTARTABLE_SEQUENCES_H_
#define COREVANE_API_BASE_RESTARTABLE_SEQUENCES_H_

#include <sched.h>

#include <cstdint>

namespace corevane {
namespace api {
namespace base {

class RestartableSequences {
 public:
  // The environment variable that, set to exactly "1", disables the
  // extension.
  static constexpr char kRseqDisableEnvVar[] =
      "COREVANE_API_DISABLE_RESTARTABLE_SEQUENCES";

  // 0 until probed, then 1 (present) or -1 (absent or disabled); release
  // store, acquire load.
  static int64_t have_extension_;
  // 1 when the kernel's fence may be used; plain loads and stores.
  static int64_t have_fast_fence_;

  static bool ExtensionExists();
  // Decides and stores the answer.
  static bool InitExtensionExists();

  // Registers the process's critical region; the extension must exist.
  static bool SetProcessCriticalRegion(void* start, void* end, void* restart);
  // Registers the calling thread's CPU-number word (null withdraws it); the
  // extension must exist.
  static bool SetThreadCpuIdAddress(volatile void* word);

  // Fences every CPU, or those of cpus (null: every CPU).
  static void Fence();
  static void FenceSpecific(const cpu_set_t* cpus);
  // The user-space fence: runs the calling thread once on every wanted CPU
  // and restores its affinity.
  static void SlowFence(const cpu_set_t* cpus);
};

}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_RESTARTABLE_SEQUENCES_H_

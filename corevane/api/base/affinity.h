// CPU affinity helpers over 1024-CPU sets (numbers of 1024 and above are
// ignored): the calling thread's allowed CPUs, a scoped change of its
// affinity, and pinning to one CPU, which the user-space per-CPU fence uses
// to visit every CPU in turn.
//
//   ScopedAffinityMask pin({3});
//   ... runs on CPU 3 unless someone else changed the affinity meanwhile ...
//
// Everything acts on the calling thread only.
#ifndef COREVANE_API_BASE_AFFINITY_H_
#define COREVANE_API_BASE_AFFINITY_H_

#include <sched.h>
#include <stddef.h>
#include <sys/types.h>

#include <vector>

namespace corevane {
namespace api {
namespace base {
namespace internal {

// The calling thread's allowed CPUs in ascending order.
std::vector<int> AllowedCpus();

// The set of the given CPUs.
cpu_set_t VectorToCpuSetT(const std::vector<int>& cpus);

// Sets the calling thread's affinity to the given CPUs and restores the
// previous one on exit, unless the affinity was changed again meanwhile
// (then that change stays).
class ScopedAffinityMask {
 public:
  explicit ScopedAffinityMask(const std::vector<int>& cpus);
  ~ScopedAffinityMask();
  ScopedAffinityMask(const ScopedAffinityMask&) = delete;
  ScopedAffinityMask& operator=(const ScopedAffinityMask&) = delete;

  // Whether the current affinity differs from the requested one.
  bool Tampered() const;

 private:
  cpu_set_t original_cpus_;
  cpu_set_t requested_cpus_;
};

// Whether cpu is wanted: always for a null set, else when cpu < 1024 and in
// the set.
bool NeedCpu(int cpu, const cpu_set_t* set);

// sched_getaffinity and sched_setaffinity in the C library's shape (0, or
// -1 and errno), entering the kernel through the kernel entry, so that a
// test can stand in for cpusets this machine cannot change.
int KernelSchedGetaffinity(pid_t pid, size_t size, cpu_set_t* set);
int KernelSchedSetaffinity(pid_t pid, size_t size, const cpu_set_t* set);

// Pins the calling thread to cpu (to nothing for cpu >= 1024). False when
// the kernel refuses because the CPU lies outside the thread's cpuset
// (EINVAL); any other failure is fatal.
bool SetAffinityOneCpu(int cpu);

}  // namespace internal
}  // namespace base
}  // namespace api
}  // namespace corevane

#endif  // COREVANE_API_BASE_AFFINITY_H_

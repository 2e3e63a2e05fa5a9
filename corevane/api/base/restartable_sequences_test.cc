#include "corevane/api/base/restartable_sequences.h"

#include <errno.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>

#include <string>
#include <thread>
#include <vector>

#include "base/sysinfo.h"
#include "corevane/api/base/affinity.h"
#include "corevane/api/base/testing/fake_kernel.h"
#include "testing/death.h"

namespace corevane {
namespace api {
namespace base {
namespace {

using testing::FakeKernel;
typedef RestartableSequences RS;
typedef TavrelSyscalls TS;

// Forgets the probe's answer.
void ResetProbe() {
  RS::have_extension_ = 0;
  RS::have_fast_fence_ = 0;
}

// Records every set the kernel is asked to give the thread, then passes
// the call on to this machine's kernel.
void RecordAffinity(FakeKernel* kernel, std::vector<cpu_set_t>* sets) {
  kernel->SetRawHandler(SYS_sched_setaffinity, [sets](const FakeKernel::Call& c) {
    cpu_set_t set;
    memcpy(&set, reinterpret_cast<const void*>(c.args[2]), sizeof(set));
    sets->push_back(set);
    return InlinedSyscall3(SYS_sched_setaffinity, c.args[0], c.args[1], c.args[2]);
  });
}

size_t AffinityCallCount(FakeKernel* kernel) {
  size_t count = 0;
  for (const FakeKernel::Call& c : kernel->calls()) count += c.number == SYS_sched_setaffinity;
  return count;
}

cpu_set_t OneCpu(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return set;
}

cpu_set_t CurrentAffinity() {
  cpu_set_t set;
  sched_getaffinity(0, sizeof(set), &set);
  return set;
}

// Runs body on a thread of its own, so that affinity changes stay there.
template <typename F>
void OnOwnThread(F body) {
  std::thread t(body);
  t.join();
}

TEST_CASE("the extension is used from rseq 0.3 on and fences in the kernel from 0.5") {
  struct Case {
    int32_t version;  // of the rseq call; -1 absent
    const char* disable;
    bool exists;
    bool fast_fence;
  };
  const Case cases[] = {
      {5, nullptr, true, true},       {7, nullptr, true, true},
      {4, nullptr, true, false},      {3, nullptr, true, false},
      {2, nullptr, false, false},     {0x10005, nullptr, false, false},
      {-1, nullptr, false, false},    {5, "1", false, false},
      {5, "0", true, true},           {5, "true", true, true},
      {5, "", true, true},            {5, "11", true, true},
  };
  for (const Case& c : cases) {
    CAPTURE(c.version);
    CAPTURE(c.disable == nullptr ? "(unset)" : c.disable);
    if (c.disable != nullptr) {
      setenv(RS::kRseqDisableEnvVar, c.disable, 1);
    } else {
      unsetenv(RS::kRseqDisableEnvVar);
    }
    FakeKernel kernel;
    kernel.SetVersion(TS::TSYSCALL_RSEQ, c.version);
    ResetProbe();
    EXPECT_EQ(RS::ExtensionExists(), c.exists);
    EXPECT_EQ(RS::have_extension_, c.exists ? 1 : -1);
    EXPECT_EQ(RS::have_fast_fence_, c.fast_fence ? 1 : 0);
    // The answer is kept: no more version queries.
    kernel.ClearCalls();
    EXPECT_EQ(RS::ExtensionExists(), c.exists);
    EXPECT(kernel.calls().empty());
  }
  unsetenv(RS::kRseqDisableEnvVar);
  ResetProbe();
  TS::ClearInit();
  EXPECT_FALSE(RS::ExtensionExists());  // this machine's kernel
  ResetProbe();
}

TEST_CASE("registrations pass their addresses and report the kernel's answer") {
  FakeKernel kernel;
  ResetProbe();
  int region[3];
  int word = -1;
  kernel.SetCpuForRegistration([] { return 3; });
  EXPECT(RS::SetProcessCriticalRegion(&region[0], &region[1], &region[2]));
  EXPECT(RS::SetThreadCpuIdAddress(&word));
  EXPECT_EQ(word, 3);
  EXPECT(RS::SetThreadCpuIdAddress(nullptr));
  std::vector<FakeKernel::Call> calls = kernel.calls(TS::TSYSCALL_RSEQ);
  REQUIRE_EQ(calls.size(), 3u);
  const long expected[3][4] = {
      {1, reinterpret_cast<long>(&region[0]), reinterpret_cast<long>(&region[1]),
       reinterpret_cast<long>(&region[2])},
      {0, reinterpret_cast<long>(&word), 0, 0},
      {0, 0, 0, 0},
  };
  for (int i = 0; i < 3; ++i) {
    for (int a = 0; a < 4; ++a) EXPECT_EQ(calls[i].args[a], expected[i][a]);
  }
  kernel.SetHandler(TS::TSYSCALL_RSEQ, [](const FakeKernel::Call&) { return -22L; });
  EXPECT_FALSE(RS::SetProcessCriticalRegion(&region[0], &region[1], &region[2]));
  EXPECT_FALSE(RS::SetThreadCpuIdAddress(&word));
  ResetProbe();
}

TEST_CASE("registering without the extension is fatal") {
  TS::ClearInit();
  ResetProbe();
  int word;
  EXPECT_DEATH(RS::SetProcessCriticalRegion(&word, &word, &word),
               "restartable_sequences:63] RAW: Check ExtensionExists() failed: Called into "
               "RSEQ when not present!");
  EXPECT_DEATH(RS::SetThreadCpuIdAddress(&word),
               "restartable_sequences:71] RAW: Check ExtensionExists() failed: Called into "
               "RSEQ when not present!");
  ResetProbe();
}

TEST_CASE("kernel fences pass the CPU set and its size, and must not fail") {
  FakeKernel kernel;
  ResetProbe();
  REQUIRE(RS::ExtensionExists());
  REQUIRE_EQ(RS::have_fast_fence_, 1);
  cpu_set_t set = OneCpu(2);
  kernel.ClearCalls();
  RS::Fence();
  RS::FenceSpecific(&set);
  RS::FenceSpecific(nullptr);
  const std::vector<FakeKernel::Call> calls = kernel.calls(TS::TSYSCALL_RSEQ);
  REQUIRE_EQ(calls.size(), 3u);
  const long expected[3][4] = {{4, 0, 0, 0},
                               {4, reinterpret_cast<long>(&set), 128, 0},
                               {4, 0, 128, 0}};
  for (int i = 0; i < 3; ++i) {
    CAPTURE(i);
    for (int a = 0; a < 4; ++a) EXPECT_EQ(calls[i].args[a], expected[i][a]);
  }
  EXPECT_EQ(AffinityCallCount(&kernel), 0u);
  kernel.SetHandler(TS::TSYSCALL_RSEQ, [](const FakeKernel::Call&) { return -5L; });
  EXPECT_DEATH(RS::Fence(),
               "restartable_sequences:97] RAW: Check 0 == "
               "TavrelSyscalls::rseq(TavrelSyscalls::kRSEQFence, NULL, 0, NULL) failed: "
               "Fence should never fail.");
  EXPECT_DEATH(RS::FenceSpecific(&set),
               "restartable_sequences:87] RAW: Check 0 == "
               "TavrelSyscalls::rseq(TavrelSyscalls::kRSEQFence, "
               "reinterpret_cast<intptr_t>(cpus), sizeof(*cpus), NULL) failed: Fence "
               "should never fail.");
  ResetProbe();
}

TEST_CASE("without the kernel fence the thread visits every wanted CPU and returns") {
  FakeKernel kernel;
  kernel.WriteFile("/proc/self/cpuset", "/\n");
  ResetProbe();
  RS::have_extension_ = 1;  // an extension without the fence
  const int n = NumCPUs();
  std::vector<cpu_set_t> sets;
  RecordAffinity(&kernel, &sets);
  OnOwnThread([&] {
    const cpu_set_t before = CurrentAffinity();
    RS::Fence();
    REQUIRE_EQ(static_cast<int>(sets.size()), n + 1);
    for (int cpu = 0; cpu < n; ++cpu) {
      CAPTURE(cpu);
      const cpu_set_t one = OneCpu(cpu);
      EXPECT(CPU_EQUAL(&sets[cpu], &one));
    }
    EXPECT(CPU_EQUAL(&sets[n], &before));
    const cpu_set_t after = CurrentAffinity();
    EXPECT(CPU_EQUAL(&after, &before));

    // Only the CPUs of the set; none at all when they lie beyond the
    // machine's CPUs.
    cpu_set_t wanted;
    CPU_ZERO(&wanted);
    CPU_SET(n - 1, &wanted);
    CPU_SET(n + 3, &wanted);
    sets.clear();
    RS::FenceSpecific(&wanted);
    REQUIRE_EQ(sets.size(), 2u);
    const cpu_set_t last = OneCpu(n - 1);
    EXPECT(CPU_EQUAL(&sets[0], &last));
    CPU_ZERO(&wanted);
    CPU_SET(n, &wanted);
    sets.clear();
    RS::SlowFence(&wanted);
    EXPECT_EQ(sets.size(), 1u);  // only the restore
  });
  ResetProbe();
}

TEST_CASE("a slow fence skips CPUs outside the cpuset and still restores the affinity") {
  FakeKernel kernel;
  kernel.WriteFile("/proc/self/cpuset", "/\n");
  const int n = NumCPUs();
  // Every CPU but the first lies outside the thread's cpuset.
  kernel.SetRawHandler(SYS_sched_setaffinity, [](const FakeKernel::Call& c) -> long {
    const cpu_set_t* set = reinterpret_cast<const cpu_set_t*>(c.args[2]);
    if (CPU_COUNT(set) == 1 && !CPU_ISSET(0, set)) return -EINVAL;
    return InlinedSyscall3(SYS_sched_setaffinity, c.args[0], c.args[1], c.args[2]);
  });
  OnOwnThread([&] {
    const cpu_set_t before = CurrentAffinity();
    kernel.ClearCalls();
    RS::SlowFence(nullptr);
    // Each CPU was tried once; the refused ones were skipped.
    EXPECT_EQ(static_cast<int>(AffinityCallCount(&kernel)), n + 1);
    const cpu_set_t after = CurrentAffinity();
    EXPECT(CPU_EQUAL(&after, &before));
  });
}

TEST_CASE("when the old affinity is refused the thread ends with every CPU") {
  const int n = NumCPUs();
  if (n < 3) return;  // needs an old affinity that is neither one CPU nor all
  FakeKernel kernel;
  kernel.WriteFile("/proc/self/cpuset", "/\n");
  cpu_set_t old_set;
  CPU_ZERO(&old_set);
  CPU_SET(0, &old_set);
  CPU_SET(1, &old_set);
  kernel.SetRawHandler(SYS_sched_setaffinity, [&](const FakeKernel::Call& c) -> long {
    const cpu_set_t* set = reinterpret_cast<const cpu_set_t*>(c.args[2]);
    if (CPU_EQUAL(set, &old_set)) return -EINVAL;
    return InlinedSyscall3(SYS_sched_setaffinity, c.args[0], c.args[1], c.args[2]);
  });
  OnOwnThread([&] {
    REQUIRE(sched_setaffinity(0, sizeof(old_set), &old_set) == 0);
    RS::SlowFence(nullptr);
    const cpu_set_t after = CurrentAffinity();
    EXPECT_EQ(CPU_COUNT(&after), n);
    for (int cpu = 0; cpu < n; ++cpu) EXPECT(CPU_ISSET(cpu, &after));
  });
}

TEST_CASE("slow fence failures are fatal with their checks") {
  struct Case {
    const char* name;
    const char* cpuset;  // null: no file
    long getaffinity_error;
    long restore_error;  // for the old set
    long all_error;      // for the all-CPU set
    const char* message;
  };
  const Case cases[] = {
      {"getaffinity", "/\n", -EFAULT, 0, 0,
       "restartable_sequences:130] RAW: Check 0 == sched_getaffinity(0, sizeof(cpu_set_t), "
       "&old) failed: getaffinity should never fail"},
      {"no cpuset", nullptr, 0, 0, 0,
       "restartable_sequences:193] RAW: Check fd >= 0 failed: couldn't open cpuset"},
      {"empty cpuset", "", 0, 0, 0,
       "restartable_sequences:197] RAW: Check 1 == signal_safe_read(fd, &c, 1, NULL) failed: "
       "couldn't read cpuset"},
      {"restore refused otherwise", "/\n", 0, -EPERM, 0,
       "restartable_sequences:203] RAW: Check EINVAL == errno failed: only failure we should "
       "see is cpuset changes"},
      {"all CPUs refused", "/\n", 0, -EINVAL, -EINVAL,
       "restartable_sequences:214] RAW: Check 0 == sched_setaffinity(0, sizeof(cpu_set_t), "
       "&set) failed: all cpus mask should succeed"},
  };
  for (const Case& c : cases) {
    CAPTURE(c.name);
    EXPECT_DEATH(
        {
          FakeKernel kernel;
          if (c.cpuset != nullptr) kernel.WriteFile("/proc/self/cpuset", c.cpuset);
          if (c.getaffinity_error != 0) {
            kernel.SetRawHandler(SYS_sched_getaffinity,
                                 [&](const FakeKernel::Call&) { return c.getaffinity_error; });
          }
          // The old affinity is CPU 0 alone; pins to one CPU pass.
          const cpu_set_t zero = OneCpu(0);
          sched_setaffinity(0, sizeof(zero), &zero);
          int calls = 0;
          kernel.SetRawHandler(SYS_sched_setaffinity, [&](const FakeKernel::Call& call) -> long {
            const cpu_set_t* set = reinterpret_cast<const cpu_set_t*>(call.args[2]);
            ++calls;
            if (calls > NumCPUs() && CPU_COUNT(set) == 1 && c.restore_error != 0) {
              return c.restore_error;
            }
            if (CPU_COUNT(set) > 1 && c.all_error != 0) return c.all_error;
            return InlinedSyscall3(SYS_sched_setaffinity, call.args[0], call.args[1],
                                   call.args[2]);
          });
          RS::SlowFence(nullptr);
        },
        c.message);
  }
}

TEST_CASE("a slow fence on this machine's kernel restores the thread's affinity") {
  OnOwnThread([] {
    const std::vector<int> cpus = internal::AllowedCpus();
    RS::SlowFence(nullptr);
    EXPECT(internal::AllowedCpus() == cpus);
  });
}

}  // namespace
}  // namespace base
}  // namespace api
}  // namespace corevane

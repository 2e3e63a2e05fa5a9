#include "corevane/api/base/affinity.h"

#include <sched.h>

#include <thread>
#include <vector>

#include "testing/test.h"

namespace {

using namespace corevane::api::base::internal;

// Runs body on a thread of its own, so that affinity changes stay there.
template <typename F>
void OnOwnThread(F body) {
  std::thread t(body);
  t.join();
}

TEST_CASE("AllowedCpus lists the thread's affinity in ascending order") {
  cpu_set_t set;
  REQUIRE(sched_getaffinity(0, sizeof(set), &set) == 0);
  const std::vector<int> cpus = AllowedCpus();
  EXPECT_EQ(static_cast<int>(cpus.size()), CPU_COUNT(&set));
  for (size_t i = 0; i < cpus.size(); ++i) {
    EXPECT(CPU_ISSET(cpus[i], &set));
    if (i > 0) EXPECT_LT(cpus[i - 1], cpus[i]);
  }
}

TEST_CASE("VectorToCpuSetT and NeedCpu ignore CPUs from 1024 on") {
  const cpu_set_t set = VectorToCpuSetT({0, 5, 1023, 1024, 5000});
  EXPECT_EQ(CPU_COUNT(&set), 3);
  struct Case {
    int cpu;
    bool in_set;
  };
  const Case cases[] = {{0, true}, {1, false}, {5, true}, {1023, true},
                        {1024, false}, {5000, false}};
  for (const Case& c : cases) {
    CAPTURE(c.cpu);
    EXPECT_EQ(NeedCpu(c.cpu, &set), c.in_set);
    EXPECT(NeedCpu(c.cpu, nullptr));  // a null set wants every CPU
  }
}

TEST_CASE("SetAffinityOneCpu pins the thread to an allowed CPU") {
  OnOwnThread([] {
    const std::vector<int> cpus = AllowedCpus();
    const int target = cpus.back();
    EXPECT(SetAffinityOneCpu(target));
    EXPECT_EQ(sched_getcpu(), target);
    EXPECT(AllowedCpus() == std::vector<int>{target});
    // An empty set (a CPU number of 1024 or more) is refused with EINVAL.
    EXPECT_FALSE(SetAffinityOneCpu(1024));
    EXPECT(AllowedCpus() == std::vector<int>{target});
  });
}

TEST_CASE("ScopedAffinityMask restores the old affinity unless tampered with") {
  OnOwnThread([] {
    const std::vector<int> all = AllowedCpus();
    {
      ScopedAffinityMask mask({all.front()});
      EXPECT(AllowedCpus() == std::vector<int>{all.front()});
      EXPECT_FALSE(mask.Tampered());
    }
    EXPECT(AllowedCpus() == all);
    if (all.size() < 2) return;
    {
      ScopedAffinityMask mask({all.front()});
      const cpu_set_t other = VectorToCpuSetT({all.back()});
      REQUIRE(sched_setaffinity(0, sizeof(other), &other) == 0);
      EXPECT(mask.Tampered());
    }
    // Someone else's change stays in place.
    EXPECT(AllowedCpus() == std::vector<int>{all.back()});
  });
}

}  // namespace

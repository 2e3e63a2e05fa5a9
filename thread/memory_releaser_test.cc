#include "thread/memory_releaser.h"

#include <sched.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/logging.h"
#include "base/malloc_extension.h"
#include "base/mutex.h"
#include "testing/death.h"
#include "testing/test.h"
#include "thread/thread_name_test_util.h"

namespace thread {
namespace {

// An allocator with per-CPU caches (when active) that records requests.
class FakeAllocator : public MallocExtension {
 public:
  explicit FakeAllocator(size_t per_cpu_active) : per_cpu_active_(per_cpu_active) {}

  void MarkThreadIdle() override { ++idle_marks; }
  void ReleaseToSystem(size_t bytes) override { released_bytes += bytes; }
  size_t ReleaseCPUMemory(int cpu) override {
    MutexLock l(&mu);
    released_cpus.push_back(cpu);
    return 0;
  }
  bool GetNumericProperty(const char* name, size_t* value) override {
    if (strcmp(name, "fastalloc.per_cpu_caches_active") != 0) return false;
    *value = per_cpu_active_;
    return true;
  }

  std::atomic<int> idle_marks{0};
  std::atomic<size_t> released_bytes{0};
  Mutex mu;
  std::vector<int> released_cpus;

 private:
  const size_t per_cpu_active_;
};

void InChild(const std::function<void()>& body) {
  const testing::ChildResult r = testing::RunInChild(body);
  EXPECT_MESSAGE((r.exited && r.exit_code == 0), r.Describe());
}

TEST_CASE("a CPU that leaves the affinity has its cache released exactly once") {
  InChild([] {
    FakeAllocator fake(1);
    MallocExtension::Register(&fake);
    cpu_set_t all;
    CHECK(sched_getaffinity(0, sizeof all, &all) == 0);
    int last = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &all)) last = cpu;
    }
    if (CPU_COUNT(&all) < 2) return;  // nothing to take away
    internal::ReleasePerCpuMemory();  // the first pass only records
    CHECK(fake.released_cpus.empty());
    cpu_set_t fewer = all;
    CPU_CLR(last, &fewer);
    CHECK(sched_setaffinity(0, sizeof fewer, &fewer) == 0);
    internal::ReleasePerCpuMemory();
    internal::ReleasePerCpuMemory();
    CHECK(fake.released_cpus == std::vector<int>({last}));
  });
}

TEST_CASE("without active per-CPU caches nothing is released") {
  InChild([] {
    FakeAllocator fake(0);
    MallocExtension::Register(&fake);
    internal::ReleasePerCpuMemory();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    sched_setaffinity(0, sizeof one, &one);
    internal::ReleasePerCpuMemory();
    CHECK(fake.released_cpus.empty());
  });
}

TEST_CASE("the releaser thread returns memory at the flag's rate, and a rate of 0 starts none") {
  InChild([] {
    FakeAllocator fake(0);
    MallocExtension::Register(&fake);
    FLAGS_malloc_release_bytes_per_sec = 0;
    internal::StartMemoryReleaser();
    usleep(100000);
    CHECK(!thread_testing::ProcessHasThreadNamed("MemoryReleaser"));
  });
  InChild([] {
    FakeAllocator fake(0);
    MallocExtension::Register(&fake);
    FLAGS_malloc_release_bytes_per_sec = 1000000;
    internal::StartMemoryReleaser();
    usleep(2500000);
    CHECK(thread_testing::ProcessHasThreadNamed("MemoryReleaser"));
    CHECK(fake.idle_marks.load() == 1);
    // About two seconds' worth after 2.5 seconds.
    const size_t bytes = fake.released_bytes.load();
    CHECK(bytes >= 1500000) << bytes;
    CHECK(bytes <= 3500000) << bytes;
  });
}

}  // namespace
}  // namespace thread

#include "thread/cpu_subcontainer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "testing/death.h"
#include "testing/fresh_process.h"
#include "testing/temp_dir.h"
#include "testing/test.h"
#include "vosk/voskletlib/containerutils.h"
#include "thread/thread.h"
#include "util/functional/to_callback.h"
#include "vosk/voskletlib/resset.h"

namespace {

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

}  // namespace

TEST_CASE("subcontainer shares follow the scheduling policy") {
  struct Row {
    thread::SchedPolicy policy;
    int shares;
  } rows[] = {{thread::SCHED_BESTEFFORT, 16}, {thread::SCHED_NORMAL, 1024},
              {thread::SCHED_URGENT, 1024}};
  for (const Row& row : rows) {
    CAPTURE(static_cast<int>(row.policy));
    EXPECT_EQ(thread::CpuSubContainer::SharesForSchedulingPolicy(row.policy), row.shares);
  }
}

TEST_CASE("no subcontainer with the flag off or for FIFO threads") {
  FLAGS_use_thread_subcontainers = false;
  EXPECT(thread::CpuSubContainer::Create(thread::Options(), "pool") == nullptr);
  FLAGS_use_thread_subcontainers = true;
  thread::Options fifo;
  fifo.set_scheduling_policy(thread::SCHED_FIFO_POLICY);
  EXPECT(thread::CpuSubContainer::Create(fifo, "pool") == nullptr);
  FLAGS_use_thread_subcontainers = false;
}

TEST_CASE("subcontainers below a fixture CPU hierarchy take names and threads") {
  if (!testing::RunningInFreshProcess(
          "subcontainers below a fixture CPU hierarchy take names and threads")) {
    return;
  }
  testing::TempDir dir;
  const std::string base = dir.path() + "/cpu/alloc/task";
  REQUIRE_EQ(system(("mkdir -p " + base).c_str()), 0);
  WriteFile(dir.path() + "/cgroup", "7:job:/alloc/task\n4:cpu:/alloc/task\n");
  WriteFile(dir.path() + "/mounts", "cgroup " + dir.path() + "/cpu cgroup rw,cpu 0 0\n");
  vosk::utils::SetProcFilesForTesting(dir.path() + "/cgroup", dir.path() + "/mounts");
  FLAGS_use_thread_subcontainers = true;

  // A plain directory has no control files: the share cannot be set, the
  // new container stays and no object is made.
  EXPECT(thread::CpuSubContainer::Create(thread::Options(), "pool") == nullptr);
  EXPECT(Exists(base + "/pool/"));
  // Its name is taken now: the next one gets "_" and the first sequence value.
  EXPECT(thread::CpuSubContainer::Create(thread::Options(), "pool") == nullptr);
  EXPECT(Exists(base + "/pool_0/"));

  // An object over an existing container moves threads in, lists them and
  // removes the container.
  const std::string path = base + "/made/";
  REQUIRE_EQ(mkdir(path.c_str(), 0755), 0);
  WriteFile(path + "tasks", "");
  {
    thread::CpuSubContainer sub(path);
    EXPECT(sub.RegisterThread());
    vosk::vosklet::ResSet threads;
    EXPECT(sub.ListThreads(&threads));
    EXPECT_EQ(threads.members().size(), 1u);
    unlink((path + "tasks").c_str());
  }
  EXPECT_FALSE(Exists(path));
}

TEST_CASE("a FIFO thread may not join a subcontainer") {
  EXPECT_DEATH(
      {
        thread::CpuSubContainer sub("/nonexistent/sub/");
        ClosureThread t(thread::Options().set_joinable(true), "fifo",
                        util::functional::ToPermanentCallback([] {}));
        t.SetInitialCpuSubContainer(&sub);
        t.SetFIFOScheduling();
        t.Start();
      },
      "Check failed: subcontainer_ == NULL ");
}

#include "base/cpu_profiler.h"

#include <limits.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "base/commandlineflags.h"
#include "base/tavrel_initializer.h"
#include "testing/death.h"
#include "testing/temp_dir.h"
#include "testing/test.h"

DECLARE_string(cpu_profile);

// The profiler and its tick source are process-wide singletons that read
// the environment once: every case runs in a forked child.

namespace {


// Spins until the profiler has gathered wanted samples (or 20 s passed).
void BurnCpuUntilSamples(int wanted) {
  const time_t give_up = time(nullptr) + 20;
  volatile unsigned long sink = 0;
  ProfilerState state;
  do {
    for (int i = 0; i < 200000; i++) sink = sink + i;
    ProfilerGetCurrentState(&state);
  } while (state.samples_gathered < wanted && time(nullptr) < give_up);
}

// 1000 ticks per second of CPU time, with the calling thread registered
// as start-up registers the main thread.
void UseFastTicks() {
  unsetenv("CPUPROFILE_REALTIME");
  unsetenv("FREQUENCY");
  setenv("CPUPROFILE_FREQUENCY", "1000", 1);
  ProfilerRegisterThread();
}

}  // namespace

TEST_CASE("ProfilerStart samples the running code into a complete profile") {
  testing::TempDir dir;
  const std::string path = dir.path() + "/cpu.prof";
  const testing::ChildResult r = testing::RunInChild([&] {
    UseFastTicks();
    ProfilerState state;
    ProfilerGetCurrentState(&state);
    printf("before=%d,%d ", state.enabled, state.samples_gathered);
    REQUIRE(ProfilerStart(path.c_str()));
    printf("again=%d ", ProfilerStart(path.c_str()));
    printf("enabled=%d ", ProfilingIsEnabledForAllThreads());
    BurnCpuUntilSamples(10);
    ProfilerGetCurrentState(&state);
    printf("during=%d,%d,%d ", state.enabled, state.samples_gathered >= 10 ? 1 : 0,
           std::string(state.profile_name) == path ? 1 : 0);
    ProfilerStop();
    printf("after=%d", ProfilingIsEnabledForAllThreads());
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT(r.out == "before=0,0 again=0 enabled=1 during=1,1,1 after=0");
  EXPECT(r.err.find("PROFILE: interrupts/evictions/bytes = ") != std::string::npos);

  const std::string data = testing::ReadFileOrDie(path);
  REQUIRE(data.size() > 8 * sizeof(uintptr_t));
  const uintptr_t* w = reinterpret_cast<const uintptr_t*>(data.data());
  EXPECT(w[0] == 0);
  EXPECT(w[1] == 3);
  EXPECT(w[3] == 1000);
  // The first record has a positive count and at least the interrupted PC.
  EXPECT(w[5] > 0);
  EXPECT(w[6] >= 1);
  EXPECT(w[6] <= 64);
  EXPECT(data.find("[stack]\n") != std::string::npos);
}

TEST_CASE("a thread filter keeps the samples of the threads it accepts") {
  testing::TempDir dir;
  const std::string path = dir.path() + "/cpu.prof";
  const testing::ChildResult r = testing::RunInChild([&] {
    UseFastTicks();
    static pthread_t chosen;
    static volatile int accepted = 0;
    static volatile int rejected = 0;
    static volatile bool stop = false;
    chosen = pthread_self();
    ProfilerOptions options;
    options.filter_in_thread = [](void*) -> int {
      if (pthread_equal(pthread_self(), chosen)) {
        accepted = accepted + 1;
        return 1;
      }
      rejected = rejected + 1;
      return 0;
    };
    options.filter_in_thread_arg = nullptr;
    REQUIRE(ProfilerStartWithOptions(path.c_str(), &options));
    pthread_t other;
    pthread_create(
        &other, nullptr, [](void*) -> void* {
          volatile unsigned long sink = 0;
          while (!stop) sink = sink + 1;
          return nullptr;
        },
        nullptr);
    const time_t give_up = time(nullptr) + 20;
    volatile unsigned long sink = 0;
    while ((accepted < 5 || rejected < 5) && time(nullptr) < give_up) sink = sink + 1;
    ProfilerState state;
    ProfilerGetCurrentState(&state);
    ProfilerStop();
    stop = true;
    pthread_join(other, nullptr);
    // Samples are counted only for accepted ticks.
    printf("%d %d %d", accepted >= 5 ? 1 : 0, rejected >= 5 ? 1 : 0,
           state.samples_gathered <= accepted ? 1 : 0);
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT(r.out == "1 1 1");
}

TEST_CASE("ProfilerFlush writes the samples so far") {
  testing::TempDir dir;
  const std::string path = dir.path() + "/cpu.prof";
  const testing::ChildResult r = testing::RunInChild([&] {
    UseFastTicks();
    REQUIRE(ProfilerStart(path.c_str()));
    BurnCpuUntilSamples(5);
    ProfilerFlush();
    printf("%zu", testing::ReadFileOrDie(path).size() > 5 * sizeof(uintptr_t) ? size_t(1) : size_t(0));
    ProfilerStop();
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT(r.out == "1");
}

TEST_CASE("stop and flush before any start only warn") {
  const testing::ChildResult r = testing::RunInChild([] {
    ProfilerStop();
    ProfilerFlush();
    printf("%d", ProfilingIsEnabledForAllThreads());
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT(r.out == "0");
  EXPECT(r.err.find("ProfilerStop called before ProfilerStart") != std::string::npos);
  EXPECT(r.err.find("ProfilerFlush called before ProfilerStart") != std::string::npos);
}

TEST_CASE("a profile in progress is completed at exit") {
  testing::TempDir dir;
  const std::string path = dir.path() + "/cpu.prof";
  const testing::ChildResult r = testing::RunInChild([&] {
    UseFastTicks();
    REQUIRE(ProfilerStart(path.c_str()));
    exit(0);
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT(r.err.find("PROFILE: interrupts/evictions/bytes = ") != std::string::npos);
  EXPECT(testing::ReadFileOrDie(path).find("[stack]\n") != std::string::npos);
}

TEST_CASE("CPUPROFILE names the parent's file and <file>_<pid> in its children") {
  testing::TempDir dir;
  const std::string path = dir.path() + "/prof";
  const testing::ChildResult r = testing::RunInChild([&] {
    UseFastTicks();
    setenv("CPUPROFILE", path.c_str(), 1);
    REQUIRE_MODULE_INITIALIZED(profiler);
    printf("parent=%d ", ProfilingIsEnabledForAllThreads());
    const pid_t child = fork();
    if (child == 0) {
      char child_path[PATH_MAX];
      const bool found = GetUniquePathFromEnv("CPUPROFILE", child_path);
      printf("%d %s\n", found ? 1 : 0, child_path);
      fflush(stdout);
      _exit(0);
    }
    waitpid(child, nullptr, 0);
    printf("child=%d\n", static_cast<int>(child));
    ProfilerStop();
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  const size_t child_line = r.out.find("parent=1 1 ");
  REQUIRE_MESSAGE(child_line == 0, r.out);
  const size_t pid_at = r.out.find("child=");
  REQUIRE(pid_at != std::string::npos);
  const std::string pid = r.out.substr(pid_at + 6, r.out.find('\n', pid_at) - pid_at - 6);
  EXPECT(r.out.substr(11, r.out.find('\n') - 11) == path + "_" + pid);
  EXPECT(testing::ReadFileOrDie(path).size() > 8 * sizeof(uintptr_t));
}

TEST_CASE("GetUniquePathFromEnv without a value") {
  const testing::ChildResult r = testing::RunInChild([] {
    char path[PATH_MAX];
    unsetenv("PROFILE_TEST_PATH");
    const bool unset = GetUniquePathFromEnv("PROFILE_TEST_PATH", path);
    setenv("PROFILE_TEST_PATH", "", 1);
    printf("%d %d", unset ? 1 : 0, GetUniquePathFromEnv("PROFILE_TEST_PATH", path) ? 1 : 0);
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT(r.out == "0 0");
}

TEST_CASE("the cpu_profile flag wins over CPUPROFILE, which stays unmarked") {
  testing::TempDir dir;
  const std::string flag_path = dir.path() + "/flag.prof";
  const std::string env_path = dir.path() + "/env.prof";
  const testing::ChildResult r = testing::RunInChild([&] {
    UseFastTicks();
    setenv("CPUPROFILE", env_path.c_str(), 1);
    FLAGS_cpu_profile = flag_path;
    REQUIRE_MODULE_INITIALIZED(profiler);
    ProfilerState state;
    ProfilerGetCurrentState(&state);
    printf("%s|%s", state.profile_name, getenv("CPUPROFILE"));
    ProfilerStop();
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT(r.out == flag_path + "|" + env_path);
}

TEST_CASE("a start-up profile that cannot be created is fatal") {
  testing::TempDir dir;
  const std::string path = dir.path() + "/missing/prof";
  EXPECT_DEATH(
      {
        UseFastTicks();
        setenv("CPUPROFILE", path.c_str(), 1);
        REQUIRE_MODULE_INITIALIZED(profiler);
      },
      "Can't turn on cpu profiling for '" + path + "': No such file or directory");
}

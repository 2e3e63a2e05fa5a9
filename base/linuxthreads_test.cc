#include "base/linuxthreads.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "base/raw_syscalls.h"
#include "testing/death.h"
#include "testing/test.h"

// Each listing runs in a forked child, so that the threads it sees are the
// ones the case made; the child prints what it found.

namespace {

// What a callback saw, kept in static storage: the callback runs in the
// lister and must not allocate.
struct Seen {
  int count;
  int tids[512];
  int task_entries;  // threads in /proc/self/task while all were stopped
  int extra;         // the va_list's first int
  int registers_ok;  // PTRACE_GETREGS worked on every thread
};
Seen seen;

// Counts the numeric entries of the process's task directory with raw
// calls; the lister is the process's child, not one of its threads.
int CountTaskEntries() {
  char path[64] = "/proc/";
  char* end = local_itoa(path + 6, sys_getppid());
  memcpy(end, "/task", 6);
  const int fd = sys_open(path, O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return -1;
  alignas(16) char buf[4096];
  int n = 0;
  int got;
  while ((got = sys_getdents64(fd, reinterpret_cast<kernel_dirent64*>(buf), sizeof(buf))) > 0) {
    for (int off = 0; off < got;) {
      const kernel_dirent64* e = reinterpret_cast<const kernel_dirent64*>(buf + off);
      off += e->d_reclen;
      if (e->d_name[0] >= '0' && e->d_name[0] <= '9') n++;
    }
  }
  sys_close(fd);
  return n;
}

int Record(void*, int num_threads, int* tids, va_list ap) {
  seen.count = num_threads;
  for (int i = 0; i < num_threads && i < 512; i++) seen.tids[i] = tids[i];
  seen.task_entries = CountTaskEntries();
  seen.extra = va_arg(ap, int);
  seen.registers_ok = 1;
  for (int i = 0; i < num_threads; i++) {
    struct user_regs_struct regs;
    if (sys_ptrace(PTRACE_GETREGS, tids[i], nullptr, &regs) < 0) seen.registers_ok = 0;
  }
  ResumeAllProcessThreads(num_threads, tids);
  errno = 0;
  return 42;
}

int ForgetToResume(void*, int, int*, va_list) { return 5; }

int Crash(void* target, int, int*, va_list) {
  *static_cast<volatile int*>(target) = 1;
  return 0;
}

// Whether this machine lets a process trace its own threads; prints the
// reason when not.
bool TracingAllowed() {
  const testing::ChildResult r = testing::RunInChild([] {
    const int result = ListAllProcessThreads(nullptr, Record, 0);
    printf("%d %d", result, result < 0 ? errno : 0);
  });
  if (r.out == "-1 1") {
    MESSAGE("ptrace of the process's own threads is refused here; listing tests skipped");
    return false;
  }
  return true;
}

std::atomic<bool> stop_threads{false};
std::atomic<int> started{0};

void* Idle(void*) {
  started++;
  while (!stop_threads) usleep(1000);
  return nullptr;
}

// Starts threads that create further threads while the listing runs.
void* Spawner(void*) {
  started++;
  for (int i = 0; i < 40 && !stop_threads; i++) {
    pthread_t t;
    pthread_create(&t, nullptr, Idle, nullptr);
    pthread_detach(t);
  }
  while (!stop_threads) usleep(1000);
  return nullptr;
}

}  // namespace

TEST_CASE("a single-threaded process lists itself") {
  if (!TracingAllowed()) return;
  for (bool conserve : {false, true}) {
    CAPTURE(conserve);
    const testing::ChildResult r = testing::RunInChild([conserve] {
      errno = 0;
      const int result = conserve ? ListAllProcessThreadsConserveStack(nullptr, Record, 17)
                                  : ListAllProcessThreads(nullptr, Record, 17);
      printf("%d %d %d %d %d %d", result, errno, seen.count, seen.tids[0] == getpid(),
             seen.extra, seen.registers_ok);
    });
    REQUIRE_MESSAGE(r.exited, r.Describe());
    EXPECT_EQ(r.out, "42 0 1 1 17 1");
  }
}

TEST_CASE("every thread is listed once, also threads born during the listing") {
  if (!TracingAllowed()) return;
  const testing::ChildResult r = testing::RunInChild([] {
    pthread_t threads[6];
    for (int i = 0; i < 3; i++) pthread_create(&threads[i], nullptr, Idle, nullptr);
    for (int i = 3; i < 6; i++) pthread_create(&threads[i], nullptr, Spawner, nullptr);
    while (started < 6) usleep(100);
    const int result = ListAllProcessThreads(nullptr, Record, 0);
    std::set<int> unique(seen.tids, seen.tids + seen.count);
    printf("%d %d %d %d", result, seen.count == seen.task_entries,
           static_cast<int>(unique.size()) == seen.count, seen.count >= 7);
    stop_threads = true;
    for (pthread_t t : threads) pthread_join(t, nullptr);
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "42 1 1 1");
}

TEST_CASE("a pid table too small for the threads is enlarged and every thread still listed") {
  if (!TracingAllowed()) return;
  const testing::ChildResult r = testing::RunInChild([] {
    constexpr int kThreads = 24;
    pthread_t threads[kThreads];
    for (pthread_t& t : threads) pthread_create(&t, nullptr, Idle, nullptr);
    while (started < kThreads) usleep(100);
    // A first table of a few slots cannot hold 25 threads: the lister must
    // release them all and list again with a larger table.
    SetListerSpareSlotsForTesting(-kThreads);
    const int result = ListAllProcessThreads(nullptr, Record, 7);
    SetListerSpareSlotsForTesting(100);
    std::set<int> unique(seen.tids, seen.tids + seen.count);
    printf("%d %d %d %d %d", result, seen.count, seen.task_entries,
           static_cast<int>(unique.size()), seen.extra);
    stop_threads = true;
    for (pthread_t t : threads) pthread_join(t, nullptr);
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "42 25 25 25 7");
}

TEST_CASE("a callback that leaves the threads stopped gives EINVAL") {
  if (!TracingAllowed()) return;
  const testing::ChildResult r = testing::RunInChild([] {
    pthread_t t;
    pthread_create(&t, nullptr, Idle, nullptr);
    const int result = ListAllProcessThreads(nullptr, ForgetToResume);
    printf("%d %d ", result, errno);
    // The threads run again: the other one can be joined.
    stop_threads = true;
    pthread_join(t, nullptr);
    printf("joined");
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "-1 22 joined");
}

TEST_CASE("a crash in the callback gives EFAULT with every thread released") {
  if (!TracingAllowed()) return;
  const testing::ChildResult r = testing::RunInChild([] {
    pthread_t t;
    pthread_create(&t, nullptr, Idle, nullptr);
    const int result = ListAllProcessThreadsConserveStack(reinterpret_cast<void*>(16), Crash);
    printf("%d %d ", result, errno);
    stop_threads = true;
    pthread_join(t, nullptr);
    // A second listing works: nothing was left attached.
    printf("%d", ListAllProcessThreads(nullptr, Record, 0));
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "-1 14 42");
}

TEST_CASE("a forked child is never listed") {
  if (!TracingAllowed()) return;
  const testing::ChildResult r = testing::RunInChild([] {
    const pid_t child = fork();
    if (child == 0) {
      pause();
      _exit(0);
    }
    const int result = ListAllProcessThreads(nullptr, Record, 0);
    bool listed = false;
    for (int i = 0; i < seen.count; i++) listed = listed || seen.tids[i] == child;
    kill(child, SIGKILL);
    printf("%d %d %d", result, seen.count, listed);
  });
  REQUIRE_MESSAGE(r.exited, r.Describe());
  EXPECT_EQ(r.out, "42 1 0");
}

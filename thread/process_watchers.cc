#include "thread/process_watchers.h"

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "base/build_data.h"
#include "base/commandlineflags_env.h"
#include "base/logging.h"
#include "base/process_state.h"
#include "base/synchronization_internal.h"
#include "base/sysinfo.h"
#include "thread/livethread.h"

DEFINE_int32(exit_timeout_seconds, Int32FromEnv("TAVREL_EXIT_TIMEOUT_SECONDS", 30),
             "kill process if exit() takes more than this many seconds");
DEFINE_bool(watch_pthread_manager, true, "Run exit() deadlock watcher thread");
DEFINE_bool(watch_thread_liveness, true, "Run thread liveness watcher");

namespace thread {
namespace {

std::atomic<int> liveness_pid{0};  // kernel id of the liveness watcher

int GetTid() { return static_cast<int>(syscall(SYS_gettid)); }

// Only threads of this process: after a fork the recorded ids name the
// parent's threads.
void SendKill(int tid) { syscall(SYS_tgkill, getpid(), tid, SIGKILL); }

// Sleeps for the whole time, resuming after interruptions.
void SleepSeconds(int seconds) {
  timespec left = {seconds, 0};
  while (nanosleep(&left, &left) != 0) {
  }
}

void WriteStderr(const char* text) {
  ssize_t unused = write(2, text, strlen(text));
  (void)unused;
}

void* Backstop(void* arg) {
  SleepSeconds(static_cast<int>(reinterpret_cast<intptr_t>(arg)));
  internal::KillAllThreads();
}

void* ExitTimeoutWatcher(void*) {
  while (!base::ProcessIsDying()) poll(nullptr, 0, 1000);
  const int m = BuildData::IsCoverageEnabled() ? 5 : 1;
  const int abort_delay = FLAGS_exit_timeout_seconds * m;
  const int kill_delay = 15 * m;
  pthread_attr_t attr;
  pthread_t backstop;
  if (pthread_attr_init(&attr) != 0 ||
      pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) != 0 ||
      pthread_create(&backstop, &attr, &Backstop,
                     reinterpret_cast<void*>(intptr_t{abort_delay + kill_delay + 5})) != 0) {
    internal::KillAllThreads();
  }
  pthread_attr_destroy(&attr);
  SleepSeconds(abort_delay);
  WriteStderr("exit() hanging: killing process with SIGABRT\n");
  kill(GetMainThreadPid(), SIGABRT);
  SleepSeconds(kill_delay);
  WriteStderr("exit() hanging: killing process with SIGKILL\n");
  internal::KillAllThreads();
}

// A raw detached thread with a small stack, outside the live-thread list.
void StartHelperThread(void* (*function)(void*)) {
  pthread_attr_t attr;
  int err = pthread_attr_init(&attr);
  CHECK(err == 0) << ": pthread_attr_init " << strerror(err);
  err = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  CHECK(err == 0) << ": pthread_attr_setdetachstate " << strerror(err);
  size_t guard = 0;
  err = pthread_attr_getguardsize(&attr, &guard);
  CHECK(err == 0) << ": pthread_attr_getguardsize " << strerror(err);
  // Room for the glibc static TLS block, which comes out of the stack.
  constexpr size_t kStaticTlsAllowance = 16384;
  const size_t page = static_cast<size_t>(getpagesize());
  size_t stack = 0x7000 + guard + kStaticTlsAllowance;
  if (stack < 16384) stack = 16384;
  stack = (stack + page - 1) / page * page;
  err = pthread_attr_setstacksize(&attr, stack);
  CHECK(err == 0) << ": pthread_attr_setstacksize " << strerror(err);
  pthread_t tid;
  err = pthread_create(&tid, &attr, function, nullptr);
  CHECK(err == 0) << ": can't start helper thread: " << strerror(err);
  pthread_attr_destroy(&attr);
}

void* ThreadLivenessWatcher(void*) {
  liveness_pid.store(GetTid(), std::memory_order_relaxed);
  int n = 0;
  for (;;) {
    poll(nullptr, 0, 1000);
    LiveThreadList* list = LiveThreadList::Get();
    list->Lock();
    for (LiveThread* t : *list) {
      if (t->per_thread_synch != nullptr) {
        base::synchronization_internal::Synch_PerThreadTick(t->per_thread_synch);
      }
    }
    list->Unlock();
    if (--n < 0) {
      CheckLiveness();
      n = 30;
    }
  }
  return nullptr;
}

void MarkDying() { base::SignalThatProcessIsDying(); }

}  // namespace

void StartProcessWatchers() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (FLAGS_watch_pthread_manager) internal::StartExitTimeoutWatcher();
    if (FLAGS_watch_thread_liveness) internal::StartThreadLivenessWatcher();
  });
}

bool ThreadsAreAlive() {
  LiveThreadList* list = LiveThreadList::Get();
  list->Lock();
  for (LiveThread* t : *list) {
    if (pthread_kill(t->pthread_tid, 0) == ESRCH) {
      char line[100];
      snprintf(line, sizeof line, "Thread pthread_t=0x%lx gettid=%lu is dead\n",
               static_cast<unsigned long>(t->pthread_tid),
               static_cast<unsigned long>(LiveThread_OS_TID(t)));
      WriteStderr(line);
      list->Unlock();
      return false;
    }
  }
  list->Unlock();
  return true;
}

void CheckLiveness() {
  if (!ThreadsAreAlive()) {
    poll(nullptr, 0, 2500);
    abort();
  }
}

namespace internal {

void StartThreadLivenessWatcher() { StartHelperThread(&ThreadLivenessWatcher); }

void StartExitTimeoutWatcher() {
  StartHelperThread(&ExitTimeoutWatcher);
  atexit(&MarkDying);
}

int CloseDescriptors(int (*close_fn)(int)) {
  int last_closed = -1;
  int fd = 0;
  for (; fd < last_closed + 256; ++fd) {
    if (close_fn(fd) == 0) last_closed = fd;
  }
  return fd - 1;
}

void KillAllThreads() {
  const int self = GetTid();
  const int ids[] = {Thread_MainThreadOSTID(), liveness_pid.load(std::memory_order_relaxed), 0};
  for (int id : ids) {
    if (id == 0) break;
    if (id == 1 || id == self) continue;
    SendKill(id);
  }
  CloseDescriptors(&close);
  LiveThreadList* list = LiveThreadList::Get();
  for (auto it = list->BeginUnsafe(); it != list->EndUnsafe(); ++it) {
    const int tid = LiveThread_OS_TID(*it);
    if (tid != self) SendKill(tid);
  }
  _exit(2);
}

}  // namespace internal
}  // namespace thread

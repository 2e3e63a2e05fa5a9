#include "thread/run_in_thread.h"

#include <errno.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "base/logging.h"
#include "base/signal_handler_switch.h"
#include "base/time/time.h"
#include "thread/livethread.h"

namespace {

RunInThread* instance = nullptr;  // written once under instance_once
pthread_once_t instance_once = PTHREAD_ONCE_INIT;

// Signals the thread by its kernel id: the POSIX handle of a thread that has
// exited must not be used, while a kernel id simply stops existing.
int SignalThread(const LiveThread* thread, int signo) {
  return static_cast<int>(syscall(SYS_tgkill, getpid(), LiveThread_OS_TID(thread), signo));
}

}  // namespace

RunInThread::RunInThread() : lock_(base::scheduling::kSchedKernelOnly) {
  CHECK(0 == sem_init(&sem_, 0 , 0 ));
}

RunInThread::~RunInThread() { LOG(FATAL); }

RunInThread* RunInThread::Instance() {
  pthread_once(&instance_once, &RunInThread::InitInstance);
  return instance;
}

void RunInThread::InitInstance() {
  instance = new RunInThread;
  if (!ShouldInstallDefaultSignalHandler("stackdump", SIGPWR)) return;
  struct sigaction action = {};
  action.sa_sigaction = &RunInThread::SignalHandler;
  action.sa_flags = SA_SIGINFO;
  sigfillset(&action.sa_mask);
  for (int signo : {SIGSEGV, SIGILL, SIGFPE, SIGABRT, SIGBUS, SIGTERM, SIGPROF}) {
    sigdelset(&action.sa_mask, signo);
  }
  PCHECK(sigaction(SIGPWR, &action, nullptr) == 0);
  instance->installed_signal_handler_ = true;
}

bool RunInThread::done() {
  SpinLockHolder l(&lock_);
  return done_;
}

bool RunInThread::Run(const LiveThread* thread, Callback callback, void* arg,
                      int timeout_ms) {
  MutexLock l(&mu_);
  return RunLocked(thread, callback, arg, timeout_ms);
}

bool RunInThread::TryRun(const LiveThread* thread, Callback callback, void* arg,
                         int timeout_ms) {
  if (!mu_.TryLock()) return false;
  const bool result = RunLocked(thread, callback, arg, timeout_ms);
  mu_.Unlock();
  return result;
}

bool RunInThread::RunLocked(const LiveThread* thread, Callback callback, void* arg,
                            int timeout_ms) {
  if (!installed_signal_handler_) return false;
  {
    SpinLockHolder l(&lock_);
    callback_ = callback;
    arg_ = arg;
    target_ = thread;
    done_ = false;
  }
  NotifyThread(thread, timeout_ms);
  SpinLockHolder l(&lock_);
  const bool result = done_;
  callback_ = nullptr;
  return result;
}

void RunInThread::NotifyThread(const LiveThread* thread, int timeout_ms) {
  if (SignalThread(thread, SIGPWR) != 0) return;
  const int64 deadline_ms = base::ToUnixMillis(base::Now()) + timeout_ms;
  timespec deadline;
  deadline.tv_sec = deadline_ms / 1000;
  deadline.tv_nsec = (deadline_ms % 1000) * 1000000;
  for (;;) {
    if (SignalThread(thread, 0) != 0 || done()) return;
    if (sem_timedwait(&sem_, &deadline) != 0 && errno == ETIMEDOUT) return;
  }
}

void RunInThread::SignalHandler(int, siginfo_t*, void* context) {
  const int saved_errno = errno;
  const LiveThread* me = Thread_GetMyLiveThread();
  if (me != nullptr) {
    RunInThread* self = instance;
    {
      SpinLockHolder l(&self->lock_);
      if (self->callback_ != nullptr && self->target_ == me) {
        self->callback_(self->arg_, static_cast<ucontext_t*>(context), me);
        self->done_ = true;
      }
    }
    sem_post(&self->sem_);
  }
  errno = saved_errno;
}

int Thread_ForEach(bool (*filter)(void* arg, const LiveThread* thread), void* filter_arg,
                   RunInThread::Callback fn, void* fn_arg, int timeout_ms) {
  if (fn == nullptr) return 0;
  RunInThread* runner = RunInThread::Instance();
  LiveThreadList* list = LiveThreadList::Get();
  int missed = 0;
  list->Lock();
  for (LiveThreadList::iterator it = list->begin(); it != list->end(); ++it) {
    if (filter != nullptr && !filter(filter_arg, *it)) continue;
    if (!runner->Run(*it, fn, fn_arg, timeout_ms)) ++missed;
  }
  list->Unlock();
  return missed;
}

// Running code inside another live thread: RunInThread sends the thread the
// signal SIGPWR and waits, up to a timeout, until the function has run in
// that thread's signal handler. This is how the stacks of other threads are
// captured. The handler is installed once, when the first request (or the
// first Thread::Start) creates the instance, and only if the signal-handler
// switch allows the group "stackdump".
//
//   bool ran = RunInThread::Instance()->Run(thread, &CaptureStack, &out, 1000);
//   int missed = Thread_ForEach(nullptr, nullptr, &CaptureStack, &out, 1000);
//
// The function runs in signal context: it must be async-signal-safe. One
// request is open at a time; Run waits for others, TryRun gives up at once
// (for callers that are themselves in a signal handler).
#ifndef THREAD_RUN_IN_THREAD_H_
#define THREAD_RUN_IN_THREAD_H_

#include <semaphore.h>
#include <signal.h>
#include <ucontext.h>

#include "base/mutex.h"
#include "base/spinlock.h"

class LiveThread;

class RunInThread {
 public:
  typedef void (*Callback)(void* arg, ucontext_t* context, const LiveThread* thread);

  // Created once; never destroyed.
  static RunInThread* Instance();

  // Runs callback(arg, context, thread) in thread; true when it ran within
  // timeout_ms. False at once when the handler is not installed or the
  // thread is gone.
  bool Run(const LiveThread* thread, Callback callback, void* arg, int timeout_ms);
  // Like Run, but false at once when another request is open.
  bool TryRun(const LiveThread* thread, Callback callback, void* arg, int timeout_ms);

  bool installed_signal_handler() const { return installed_signal_handler_; }
  bool done();

 private:
  RunInThread();
  ~RunInThread();

  static void InitInstance();
  static void SignalHandler(int signo, siginfo_t* info, void* context);
  bool RunLocked(const LiveThread* thread, Callback callback, void* arg, int timeout_ms);
  void NotifyThread(const LiveThread* thread, int timeout_ms);

  Mutex mu_;                            // serialises requests
  SpinLock lock_;                       // guards the four request fields
  Callback callback_ = nullptr;         // guarded by lock_
  void* arg_ = nullptr;                 // guarded by lock_
  const LiveThread* target_ = nullptr;  // guarded by lock_
  bool done_ = false;                   // guarded by lock_
  sem_t sem_;                           // posted by the handler
  bool installed_signal_handler_ = false;
};

// For each live thread passing filter (null passes all), runs fn in it with
// RunInThread::Run; returns the number of threads in which fn did not run.
// A null fn runs nothing and gives 0. Holds the live-thread list lock for
// the whole walk.
int Thread_ForEach(bool (*filter)(void* arg, const LiveThread* thread), void* filter_arg,
                   RunInThread::Callback fn, void* fn_arg, int timeout_ms);

#endif  // THREAD_RUN_IN_THREAD_H_

#include "thread/timedcall.h"

#include <pthread.h>

#include "base/callback.h"
#include "base/condvar.h"
#include "base/logging.h"
#include "base/mutex.h"
#include "base/time/time.h"
#include "thread/thread.h"
#include "thread/timedcall_heap.h"
#include "util/functional/to_callback.h"

namespace {

Mutex mu(base::LINKER_INITIALIZED);
TimedCallHeap* q = nullptr;              // guarded by mu
ClosureThread* timer_thread = nullptr;   // guarded by mu; never destroyed
pthread_t timer_thread_id;               // guarded by mu
bool got_thread_id = false;              // guarded by mu
TimedCall* deadline_ptr = nullptr;       // the call running now; guarded by mu
CondVar inserted(base::LINKER_INITIALIZED);  // a new earliest call
CondVar client(base::LINKER_INITIALIZED);    // thread id stored; a run ended

double WallNow() { return base::ToWallTime(base::Now()); }

bool OnTimerThread() {
  return got_thread_id && pthread_equal(pthread_self(), timer_thread_id);
}

// The record of RunAt and RunPeriodic; deletes itself after a one-shot run.
struct RunAtHelper {
  TimedCall call;
  void (*f)(void*);
  void* arg;
  double interval;  // 0 for RunAt

  static void Run(void* p) {
    RunAtHelper* h = static_cast<RunAtHelper*>(p);
    h->f(h->arg);
    if (h->interval > 0) {
      h->call.Set(WallNow() + h->interval, &RunAtHelper::Run, h);
    } else {
      delete h;
    }
  }
};

}  // namespace

TimedCall::TimedCall()
    : deadline_(-2), f_(nullptr), arg_(nullptr), index_(-1), active_(0) {}

TimedCall::TimedCall(double deadline, void (*f)(void*), void* arg) : TimedCall() {
  Set(deadline, f, arg);
}

TimedCall::~TimedCall() {
  if (base::subtle::Acquire_Load(&active_) == 0) return;
  MutexLock l(&mu);
  Remove(0);
  CHECK(this->index_ == -1);
  if (deadline_ptr == this) deadline_ptr = nullptr;
}

void* TimedCall::Set(double deadline, void (*f)(void*), void* arg) {
  return Set(deadline, f, arg, 0);
}

void* TimedCall::Set(double deadline, void (*f)(void*), void* arg, int no_wait) {
  MutexLock l(&mu);
  if (q == nullptr) {
    q = new TimedCallHeap;
    timer_thread = new ClosureThread(
        thread::Options().set_stack_size(65536), "timedcall",
        util::functional::ToPermanentCallback(&TimedCall::TimerLoop));
    timer_thread->Start();
  }
  void* previous = arg_;
  Remove(no_wait);
  if (deadline > 0) deadline_ = deadline;
  f_ = f;
  arg_ = arg;
  if (deadline_ > 0) {
    base::subtle::NoBarrier_Store(&active_, 1);
    q->Add(this);
    if (index_ == 0) inserted.Signal();
  }
  return previous;
}

void TimedCall::Remove(int no_wait) {
  mu.AssertHeld();
  if (deadline_ < 0) return;
  while (!got_thread_id) client.Wait(&mu);
  if (!OnTimerThread() && no_wait == 0) {
    while (deadline_ptr == this) client.Wait(&mu);
  }
  if (deadline_ > 0) {
    q->Remove(this);
    deadline_ = -2;
    base::subtle::Release_Store(&active_, 0);
  }
}

double TimedCall::deadline() const {
  MutexLock l(&mu);
  return deadline_;
}

void (*TimedCall::f() const)(void*) {
  MutexLock l(&mu);
  return f_;
}

void* TimedCall::arg() const {
  MutexLock l(&mu);
  return arg_;
}

void TimedCall::TimerLoop() {
  MutexLock l(&mu);
  timer_thread_id = pthread_self();
  got_thread_id = true;
  client.SignalAll();
  for (;;) {
    double now = WallNow();
    TimedCall* t;
    while ((t = q->Top()) != nullptr && t->deadline_ <= now) {
      deadline_ptr = t;
      t->deadline_ = 0;
      void (*f)(void*) = t->f_;
      void* arg = t->arg_;
      q->Remove(t);
      mu.Unlock();
      if (f != nullptr) f(arg);
      mu.Lock();
      if (deadline_ptr != nullptr && deadline_ptr->deadline_ == 0) {
        deadline_ptr->deadline_ = -1;
        base::subtle::Release_Store(&deadline_ptr->active_, 0);
      }
      deadline_ptr = nullptr;
      client.SignalAll();
      now = WallNow();
    }
    if (t != nullptr) {
      inserted.WaitWithDeadline(&mu, base::FromWallTime(t->deadline_));
    } else {
      inserted.WaitWithTimeout(&mu, base::Seconds(10));
    }
  }
}

void TimedCall::RunAt(double deadline, void (*f)(void*), void* arg) {
  CHECK(deadline > 0);
  RunAtHelper* h = new RunAtHelper;
  h->f = f;
  h->arg = arg;
  h->interval = 0;
  h->call.Set(deadline, &RunAtHelper::Run, h);
}

void TimedCall::RunPeriodic(double interval, void (*f)(void*), void* arg) {
  CHECK(interval > 0);
  if (f == &TimedCall::CB) static_cast<Closure*>(arg)->CheckIsRepeatable();
  RunAtHelper* h = new RunAtHelper;
  h->f = f;
  h->arg = arg;
  h->interval = interval;
  h->call.Set(WallNow() + interval, &RunAtHelper::Run, h);
}

void TimedCall::CB(void* closure) { static_cast<Closure*>(closure)->Run(); }

void TimedCall::DeleteCB(void* closure) { delete static_cast<Closure*>(closure); }

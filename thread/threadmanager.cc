#include "thread/threadmanager.h"

#include <climits>

#include "base/callback_factories.h"
#include "base/commandlineflags.h"
#include "base/logging.h"
#include "base/once.h"
#include "base/per_thread_sem.h"
#include "base/stringprintf.h"
#include "base/sysinfo.h"
#include "base/tracecontext.h"
#include "base/vlog_is_on.h"
#include "thread/python_stack_size.h"
#include "thread/thread.h"
#include "thread/threadmanager_internal.h"
#include "thread/threadmanager_policy.h"
#include "thread/watchdog.h"

DEFINE_int32(threadmanager_default_manager_pools, 0,
             "number of thread pools in the default threadmanager, 0 = auto");

namespace thread {
namespace {

int (*tm_num_cpus)() = &NumCPUs;  // guarded by tm_mu
int32_t tm_n_pools_default = 0;   // guarded by tm_mu

TavrelOnceType tm_default_once = TAVREL_ONCE_INIT;
ThreadManager* tm_default_thread_manager = nullptr;
ManagedQueue* tm_default_queue = nullptr;

constexpr int kMayBlock = 1;
constexpr int kDecAddAfter = 2;

void TMInitNPoolsDefault() {
  tm_mu.AssertHeld();
  if (tm_n_pools_default != 0) return;
  tm_n_pools_default = TMNumPoolsForCPUs(tm_num_cpus());
  CHECK(tm_n_pools_default <= kTMMaxPools) << "tm_n_pools_default <= kTMMaxPools";
}

TMPool* TMRandomPool(ThreadManager::Rep* rep) {
  if (rep->n_pools == 1) return &rep->pools[0];
  CHECK((rep->n_pools & (rep->n_pools - 1)) == 0)
      << "rep->n_pools is " << rep->n_pools << " but should be a power of two.";
  const uint64_t r = rep->rand.load(std::memory_order_relaxed) * 25214903917ull + 11;
  rep->rand.store(r, std::memory_order_relaxed);
  return &rep->pools[(r >> 32) & static_cast<uint64_t>(rep->n_pools - 1)];
}

}  // namespace

bool TMAddToPool(TMPool* pool, Closure* closure, ManagedQueue::Rep* q_rep, int flags) {
  const bool was_empty = pool->work.empty();
  TMWork w;
  w.closure = closure;
  w.q_rep = q_rep;
  w.queue_id = q_rep != nullptr ? q_rep->id : 0;
  w.counted = (flags & kCounted) != 0;
  if ((flags & kAtFront) != 0) {
    pool->work.push_front(w);
  } else {
    pool->work.push_back(w);
  }
  if (!pool->idle.empty()) {
    TMThread* t = pool->idle.back();
    pool->idle.pop_back();
    t->waiting = false;
    t->cv.Signal();
    return false;
  }
  return was_empty && pool->run == pool->created - pool->exited;
}

namespace {

// Pool mu held: whether this adder should wake the overseer.
bool TMNeedWakeOverseer(TMPool* pool) {
  if (pool->wake_requested.load(std::memory_order_relaxed) != 0) return false;
  if (TMNowMs() < pool->next_check_ms.load(std::memory_order_relaxed)) return false;
  pool->wake_requested.store(1, std::memory_order_relaxed);
  return true;
}

// Places a closure in a random pool and wakes the overseer when needed.
void TMPlace(ThreadManager::Rep* rep, Closure* closure, ManagedQueue::Rep* q_rep, int flags) {
  TMPool* pool = TMRandomPool(rep);
  bool wake = false;
  {
    MutexLock l(&pool->mu);
    if (TMAddToPool(pool, closure, q_rep, flags)) wake = TMNeedWakeOverseer(pool);
  }
  if (wake) TMWakeOverseer();
}

bool TMIsWorkComplete(ManagedQueue::Rep* q_rep) {
  return q_rep->queue_running == 0 && q_rep->queue_waiters == 0 &&
         q_rep->add_after_pending == 0 && q_rep->queue_work.empty();
}

bool TMQueueAdd(ManagedQueue::Rep* q_rep, Closure* cb, int bound, int flags) {
  CHECK(cb != nullptr) << "Check failed: cb != nullptr ";
  ThreadManager::Rep* rep = q_rep->manager;
  for (;;) {
    if (q_rep->options.max_concurrency == INT_MAX && (flags & kDecAddAfter) == 0) {
      TMPlace(rep, cb, q_rep, 0);
      return true;
    }
    q_rep->mu.Lock();
    if ((flags & kDecAddAfter) != 0) {
      --q_rep->add_after_pending;
      flags &= ~kDecAddAfter;
    }
    if (q_rep->queue_running < q_rep->options.max_concurrency) {
      CHECK(q_rep->queue_work.empty()) << "Check failed: q_rep->queue_work.empty() ";
      ++q_rep->queue_running;
      q_rep->mu.Unlock();
      TMPlace(rep, cb, q_rep, kCounted);
      return true;
    }
    if (static_cast<int64_t>(q_rep->queue_work.size()) < bound) {
      q_rep->queue_work.push_back(cb);
      q_rep->mu.Unlock();
      return true;
    }
    if ((flags & kMayBlock) == 0) {
      q_rep->mu.Unlock();
      return false;
    }
    ++q_rep->queue_waiters;
    q_rep->cv.Wait(&q_rep->mu);
    --q_rep->queue_waiters;
    q_rep->mu.Unlock();
  }
}

void TMQueueAddAlways(ManagedQueue::Rep* q_rep, Closure* cb) {
  CHECK(TMQueueAdd(q_rep, cb, INT_MAX, kDecAddAfter))
      << "Check failed: TMQueueAdd(rep, cb, q_rep, INT_MAX, kDecAddAfter) ";
}

// Queue mu held.
bool ShouldDeleteQueueRep(ManagedQueue::Rep* q_rep) {
  CHECK(q_rep->queue_refcount != 0 || q_rep->queue_waiters == 0)
      << "Check failed: q_rep->queue_refcount != 0 || q_rep->queue_waiters == 0 ";
  return q_rep->queue_running == 0 && q_rep->queue_refcount == 0 &&
         q_rep->add_after_pending == 0 && q_rep->queue_work.empty();
}

void TMQueueRepDelete(ManagedQueue::Rep* q_rep) {
  VLOG(3) << "TMQueueRepDelete entry.";
  ThreadManager::Rep* rep = q_rep->manager;
  {
    MutexLock l(&rep->mu);
    --rep->refcount;
    CHECK(rep->refcount >= 0) << "rep->refcount >= 0";
    if (rep->refcount == 0) rep->cv.Signal();
  }
  delete q_rep;
  VLOG(3) << "TMQueueRepDelete exit.";
}

// Passes the running slot of item's queue to its next closure (stored in
// item->closure), or gives the slot back (item->closure null).
void TMMoreWorkFromQueue(TMWork* item) {
  ManagedQueue::Rep* q_rep = item->q_rep;
  bool remove = false;
  item->closure = nullptr;
  q_rep->mu.Lock();
  if (q_rep->options.max_concurrency < q_rep->queue_running || q_rep->queue_work.empty()) {
    --q_rep->queue_running;
    CHECK(q_rep->queue_running >= 0) << "q_rep->queue_running >= 0";
    remove = ShouldDeleteQueueRep(q_rep);
  } else {
    item->closure = q_rep->queue_work.front();
    q_rep->queue_work.pop_front();
  }
  if (q_rep->queue_waiters > 0) {
    if (q_rep->queue_running < q_rep->options.max_concurrency ||
        static_cast<int64_t>(q_rep->queue_work.size()) < q_rep->options.max_queue_length) {
      q_rep->cv.Signal();
    }
  }
  q_rep->mu.Unlock();
  if (remove) TMQueueRepDelete(q_rep);
}

void TMCountAllWorkFromQueue(ManagedQueue::Rep* q_rep) {
  ThreadManager::Rep* rep = q_rep->manager;
  auto count = [q_rep](TMWork* w) {
    if (w->q_rep == q_rep && w->queue_id == q_rep->id && !w->counted) {
      w->counted = true;
      MutexLock l(&q_rep->mu);
      ++q_rep->queue_running;
    }
  };
  for (int i = 0; i < rep->n_pools; ++i) {
    TMPool* pool = &rep->pools[i];
    MutexLock l(&pool->mu);
    for (TMWork& w : pool->work) count(&w);
    for (TMThread* t : pool->threads) count(&t->work);
  }
}

void TMQueueRepUnref(ManagedQueue::Rep* q_rep) {
  bool remove;
  {
    MutexLock l(&q_rep->mu);
    --q_rep->queue_refcount;
    CHECK(q_rep->queue_refcount >= 0) << "q_rep->queue_refcount >= 0";
    remove = ShouldDeleteQueueRep(q_rep);
  }
  if (remove) TMQueueRepDelete(q_rep);
}

void TMEnsureRegisteredWithOverseer(ThreadManager::Rep* rep) {
  MutexLock l(&tm_mu);
  if (tm_vec == nullptr) {
    tm_vec = new std::vector<ThreadManager::Rep*>;
    TMStartOverseer();
  }
  if (rep->repi == -1) {
    rep->repi = static_cast<int32_t>(tm_vec->size());
    tm_vec->push_back(rep);
  }
}

void TMDefaultInit() {
  tm_default_thread_manager = new ThreadManager("default_ThreadManager", [] {
    ManagerOptions options;
    options.num_pools = FLAGS_threadmanager_default_manager_pools;
    return options;
  }());
  tm_default_queue = tm_default_thread_manager->NewQueue("default_queue", ManagedQueueOptions());
}

}  // namespace

int32_t TMNumPoolsForCPUs(int c) {
  int32_t n = 1;
  while (n < kTMMaxPools && 4 * n < c) n *= 2;
  return n;
}

void TMResetDefaultPoolsForTesting() {
  MutexLock l(&tm_mu);
  tm_n_pools_default = 0;
}

int64_t TMNowMs() { return base::ToUnixMillis(base::Now()); }

void TMWorker(ThreadManager::Rep*, TMPool* pool, TMThread* t) {
  Executor** current = Executor::CurrentExecutorPointerInternal();
  WatchDog* dog = new WatchDog("threadpool worker " + pool->name, INT_MAX);
  dog->Disable();
  int dog_timeout = INT_MAX;
  pool->mu.Lock();
  pool->create_pending = pool->create_pending > 0 ? pool->create_pending - 1 : 0;
  ++pool->run;
  base::internal::PerThreadSem::SetThreadBlockedCounter(&pool->blocked);
  while (!t->exit) {
    if (pool->work.empty()) {
      pool->idle.push_back(t);
      t->idle_since_ms = 0;
      t->waiting = true;
      while (t->waiting) t->cv.Wait(&pool->mu);
      continue;
    }
    TMWork item = pool->work.front();
    pool->work.pop_front();
    t->work = item;
    if (item.closure == nullptr) {
      t->exit = true;
      CHECK(pool->kill_pending >= 1) << "pool->kill_pending >= 1";
      --pool->kill_pending;
      continue;
    }
    if (pool->dying && pool->work.empty()) pool->drained_cv.Signal();
    pool->mu.Unlock();
    *current = item.q_rep;
    const int timeout = item.q_rep->options.watchdog_timeout_s;
    if (timeout == INT_MAX) {
      item.closure->Run();
    } else {
      if (timeout != dog_timeout) {
        dog->SetTimeout(timeout);
        dog_timeout = timeout;
      }
      dog->Alive();
      item.closure->Run();
      dog->Disable();
    }
    item.closure = nullptr;
    if (item.counted) {
      TMMoreWorkFromQueue(&item);
      pool->mu.Lock();
    } else {
      pool->mu.Lock();
      if (t->work.counted) {
        item.counted = true;
        pool->mu.Unlock();
        TMMoreWorkFromQueue(&item);
        pool->mu.Lock();
      }
    }
    t->work.q_rep = nullptr;
    ++pool->completed;
    if (item.closure != nullptr) pool->work.push_back(item);
  }
  ++pool->exited;
  pool->exited_threads.push_back(t);
  pool->exited_cv.Signal();
  // The pool may be freed once the lock is released: stop counting into it.
  base::internal::PerThreadSem::SetThreadBlockedCounter(nullptr);
  pool->mu.Unlock();
  delete dog;
}

ManagerOptions::ManagerOptions() {
  thread_options.set_stack_size(python::MaybeAdjustStackSize(65536, "ThreadManager"));
}

ManagedQueue::Rep::Rep(const std::string& name, const ManagedQueueOptions& options,
                       ThreadManager::Rep* manager, int32_t id)
    : ManagedQueue(nullptr), name(name), options(options), manager(manager), id(id) {
  rep_ = this;
}

ManagedQueue::~ManagedQueue() {
  if (static_cast<ManagedQueue*>(rep_) == this) return;  // the Rep itself
  TMCountAllWorkFromQueue(rep_);
  TMQueueRepUnref(rep_);
}

void ManagedQueue::Add(Closure* closure) {
  TMQueueAdd(rep_, closure, rep_->options.max_queue_length, kMayBlock);
}

bool ManagedQueue::TryAdd(Closure* closure) {
  return TMQueueAdd(rep_, closure, rep_->options.max_queue_length, 0);
}

bool ManagedQueue::AddIfReadyToRun(Closure* closure) { return TMQueueAdd(rep_, closure, 0, 0); }

void ManagedQueue::AddAfter(int delay_ms, Closure* closure) {
  CHECK(closure != nullptr) << "Check failed: cb != nullptr ";
  Closure* wrapper = NewCallback(&TMQueueAddAlways, rep_, closure);
  {
    MutexLock l(&rep_->mu);
    ++rep_->add_after_pending;
  }
  wrapper->trace_context_ptr()->Reset();
  Delay(delay_ms, wrapper);
}

int ManagedQueue::num_pending_closures() const {
  int64_t total;
  {
    MutexLock l(&rep_->mu);
    total = static_cast<int64_t>(rep_->queue_work.size());
  }
  ThreadManager::Rep* rep = rep_->manager;
  for (int i = 0; i < rep->n_pools; ++i) {
    TMPool* pool = &rep->pools[i];
    MutexLock l(&pool->mu);
    const size_t t = pool->work.size();
    size_t pos = 0;
    int64_t matches = 0;
    int64_t examined = 0;
    for (size_t k = 0; k < 4; ++k) {
      pos = std::max(pos, t * k / 4);
      for (size_t n = 0; n < 64 && pos < t; ++n, ++pos) {
        ++examined;
        if (pool->work[pos].q_rep == rep_) ++matches;
      }
    }
    if (matches > 0) {
      total += static_cast<int64_t>(static_cast<double>(matches) *
                                    (static_cast<double>(t) / static_cast<double>(examined)));
    }
  }
  return static_cast<int>(total);
}

void ManagedQueue::WaitUntilComplete() {
  if (rep_->options.max_concurrency == INT_MAX) {
    rep_->mu.LockWhen(Condition(&TMIsWorkComplete, rep_));
    rep_->mu.Unlock();
    TMCountAllWorkFromQueue(rep_);
  }
  rep_->mu.LockWhen(Condition(&TMIsWorkComplete, rep_));
  rep_->mu.Unlock();
}

std::string ManagedQueue::name() const { return rep_->name; }

ManagedQueueOptions ManagedQueue::queue_options() const { return rep_->options; }

Executor* ManagedQueue::current_executor_for_testing() const { return rep_; }

ThreadManager::ThreadManager(const std::string& name, const ManagerOptions& options)
    : rep_(new Rep) {
  int (*num_cpus)();
  {
    MutexLock l(&tm_mu);
    TMInitNPoolsDefault();
    rep_->n_pools = tm_n_pools_default;
    num_cpus = tm_num_cpus;
  }
  if (options.num_pools > 0) {
    int32_t n = 1;
    while (n < options.num_pools && n < kTMMaxPools) n *= 2;
    rep_->n_pools = n;
  }
  rep_->rand.store(reinterpret_cast<uintptr_t>(rep_), std::memory_order_relaxed);
  rep_->thread_options = options.thread_options;
  rep_->policy = options.policy != nullptr ? options.policy : DefaultThreadManagerPolicy(num_cpus);
  for (int i = 0; i < rep_->n_pools; ++i) {
    rep_->pools[i].index = i;
    rep_->pools[i].name = StringPrintf("%s-%d", name.c_str(), i);
  }
}

ThreadManager::~ThreadManager() {
  VLOG(3) << "~ThreadManager entry";
  {
    MutexLock l(&rep_->mu);
    while (rep_->refcount != 0) rep_->cv.Wait(&rep_->mu);
    CHECK(rep_->refcount == 0) << "rep->refcount == 0";
  }
  for (int i = 0; i < rep_->n_pools; ++i) {
    TMPool* pool = &rep_->pools[i];
    MutexLock l(&pool->mu);
    pool->dying = true;
    while (!pool->work.empty()) pool->drained_cv.Wait(&pool->mu);
  }
  {
    MutexLock l(&tm_mu);
    if (rep_->repi != -1) {
      CHECK(rep_ == (*tm_vec)[rep_->repi]) << "Check failed: rep == (*tm_vec)[repi] ";
      ThreadManager::Rep* last = tm_vec->back();
      (*tm_vec)[rep_->repi] = last;
      last->repi = rep_->repi;
      tm_vec->pop_back();
      rep_->repi = -1;
    }
  }
  for (int i = 0; i < rep_->n_pools; ++i) {
    TMPool* pool = &rep_->pools[i];
    MutexLock l(&pool->mu);
    if (pool->created != pool->exited) {
      TMQueueKillThreads(pool, static_cast<int>(pool->created - pool->exited));
    }
    while (pool->exited != pool->created) pool->exited_cv.Wait(&pool->mu);
    TMCleanExitedThreads(pool);
  }
  delete rep_->policy;
  VLOG(3) << "~ThreadManager exit. Rep=" << static_cast<void*>(rep_);
  delete rep_;
}

ManagedQueue* ThreadManager::NewQueue(const std::string& name,
                                      const ManagedQueueOptions& options) {
  TMEnsureRegisteredWithOverseer(rep_);
  ManagedQueue::Rep* q_rep;
  {
    MutexLock l(&rep_->mu);
    q_rep = new ManagedQueue::Rep(name, options, rep_, rep_->next_queue_id++);
    ++rep_->refcount;
  }
  return new ManagedQueue(q_rep);
}

void ThreadManager::SetDefaultNumCPUs(int (*num_cpus)()) {
  MutexLock l(&tm_mu);
  tm_num_cpus = num_cpus;
}

ThreadManager* DefaultManager() {
  TavrelOnceInit(&tm_default_once, &TMDefaultInit);
  return tm_default_thread_manager;
}

ManagedQueue* DefaultQueue() {
  TavrelOnceInit(&tm_default_once, &TMDefaultInit);
  return tm_default_queue;
}

}  // namespace thread

// The thread-manager overseer: one process-wide thread that sizes the worker
// pools of every ThreadManager after its policy, retires long-idle workers
// and joins the exited ones.
#include <algorithm>
#include <climits>

#include "base/callback_factories.h"
#include "base/commandlineflags.h"
#include "base/debugger.h"
#include "base/logging.h"
#include "base/vlog_is_on.h"
#include "thread/thread.h"
#include "thread/threadmanager_internal.h"
#include "thread/threadmanager_policy.h"
#include "thread/watchdog.h"

DEFINE_int32(threadmanager_overseer_watchdog_s, IsDebuggerAttached() ? 100000000 : 120,
             "die if threadmanager overseer doesn't wake in this many secs");

namespace thread {

Mutex tm_mu(base::LINKER_INITIALIZED);
CondVar tm_cv(base::LINKER_INITIALIZED);
std::vector<ThreadManager::Rep*>* tm_vec = nullptr;
bool tm_overseer_asleep = false;

namespace {

ClosureThread* tm_overseer = nullptr;  // never stopped

constexpr int64_t kIdleScanMs = 1000;
constexpr int64_t kIdleRetireMs = 20000;
constexpr int kMinIdleThreads = 5;

void TMOverseerTimeout(WatchDog* dog) {
  LOG(ERROR) << "ThreadManager overseer was not scheduled for " << dog->timeout()
             << " seconds.  This usually indicates "
             << "thrashing of the application's text pages, and is "
             << "typically fixed with the flag -mlock_style=executable";
  dog->TimedOut();
}

int TMLiveThreads(TMPool* pool) { return static_cast<int>(pool->created - pool->exited); }

// Asks the policy about the pool (mu held) and checks its answer.
ThreadManagerAction TMRunCreationPolicy(ThreadManager::Rep* rep, TMPool* pool, int64_t now_ms) {
  pool->mu.AssertHeld();
  VLOG(3) << "TMRunCreationPolicy entry. pool=" << pool->index;
  ThreadManagerState state;
  state.n_pools = rep->n_pools;
  state.pool = pool->index;
  state.now_ms = now_ms;
  state.completed = pool->completed;
  state.queue = static_cast<int32_t>(pool->work.size());
  state.live_threads = TMLiveThreads(pool);
  state.active_threads = TMActiveThreads(pool);
  state.kill_pending = pool->kill_pending;
  state.create_pending = pool->create_pending;
  state.idle_threads = TMIdleThreads(pool);
  state.blocked = base::subtle::NoBarrier_Load(&pool->blocked);
  state.created_since_kill = static_cast<int32_t>(pool->created) - pool->created_at_last_kill;
  ThreadManagerAction action;
  action.create = true;
  action.delay_ms = 20;
  action.desired_threads = -1;
  rep->policy->Eval(state, &action);
  CHECK(action.delay_ms >= 0) << "action->delay_ms >= 0";
  CHECK(!(action.desired_threads >= 0 && action.create))
      << "action->desired_threads >= 0 && action->create == false";
  if (action.desired_threads < 0 && action.delay_ms < 1) {
    action.delay_ms = 1;
  } else if (action.delay_ms > kTMOverseerSleepMS) {
    action.delay_ms = kTMOverseerSleepMS;
  }
  VLOG(3) << "TMRunCreationPolicy exit. pool=" << pool->index
          << " action.create=" << action.create << " action.delay_ms=" << action.delay_ms
          << " action.desired_threads=" << action.desired_threads;
  return action;
}

void TMApplyTimerPolicy(ThreadManager::Rep* rep, TMPool* pool, int64_t now_ms,
                        ThreadManagerAction* action) {
  const int active = TMActiveThreads(pool);
  const int idle = TMIdleThreads(pool);
  const int cur_available = active + idle + pool->create_pending - pool->kill_pending;
  VLOG(3) << "TMApplyTimerPolicy Entry." << " active_threads=" << active
          << " idle_threads=" << idle << " kill_pending=" << pool->kill_pending
          << " create_pending=" << pool->create_pending << " cur_available=" << cur_available
          << " now_ms=" << now_ms;
  *action = TMRunCreationPolicy(rep, pool, now_ms);
  VLOG(3) << "TMApplyTimerPolicy After policy invocation."
          << " desired_threads=" << action->desired_threads
          << " action.delay_ms=" << action->delay_ms;
  if (action->desired_threads > 0 && action->desired_threads != cur_available) {
    VLOG(3) << "TMApplyTimerPolicy. FixedThreads-Policy.";
    pool->desired = action->desired_threads;
    if (cur_available >= action->desired_threads) {
      TMReduceThreads(pool, cur_available, action->desired_threads);
    } else {
      TMIncreaseThreads(rep, pool, cur_available, action->desired_threads);
    }
  } else if (action->create) {
    VLOG(3) << "TMApplyTImerPolicy IncrementalIncrease.";
    TMCreateWorker(rep, pool);
    tm_overseer_asleep = false;
  }
}

void TMOverseer() {
  VLOG(3) << "TMOverseer entry.";
  WatchDog dog("ThreadManager overseer", FLAGS_threadmanager_overseer_watchdog_s + 1);
  dog.SetCallback(NewPermanentCallback(&TMOverseerTimeout));
  for (;;) {
    tm_mu.Lock();
    const int64_t now_ms = TMNowMs();
    int64_t delay_until_ms = now_ms + kTMOverseerSleepMS;
    tm_overseer_asleep = true;
    for (size_t repi = 0; repi < tm_vec->size(); ++repi) {
      VLOG(5) << "TMOverseer for_Rep. repi=" << repi;
      ThreadManager::Rep* rep = (*tm_vec)[repi];
      for (int i = 0; i < rep->n_pools; ++i) {
        VLOG(5) << "TMOverseer. Check policy for pool=" << i;
        TMPool* pool = &rep->pools[i];
        const int64_t t = rep->policy->invoke_policy_when_no_idle_thread()
                              ? TMOverseePoolInterval(rep, pool, now_ms)
                              : TMOverseePoolTimer(rep, pool, now_ms);
        if (t != 0 && t < delay_until_ms) delay_until_ms = t;
      }
    }
    CHECK(delay_until_ms <= now_ms + kTMOverseerSleepMS)
        << "delay_until_ms <= now_ms + kTMOverseerSleepMS";
    tm_cv.WaitWithTimeout(&tm_mu, delay_until_ms - now_ms);
    tm_mu.Unlock();
    dog.Alive();
  }
}

}  // namespace

void TMStartOverseer() {
  tm_mu.AssertHeld();
  Options options;
  options.set_stack_size(32768);
  tm_overseer = new ClosureThread(options, "thread_manager_overseer",
                                  NewPermanentCallback(&TMOverseer));
  tm_overseer->Start();
}

void TMWakeOverseer() {
  MutexLock l(&tm_mu);
  if (tm_overseer_asleep) {
    tm_overseer_asleep = false;
    tm_cv.Signal();
  }
}

int TMIdleThreads(TMPool* pool) { return static_cast<int>(pool->idle.size()); }

int TMActiveThreads(TMPool* pool) {
  const int blocked = base::subtle::NoBarrier_Load(&pool->blocked);
  const int active =
      std::max(0, static_cast<int>(pool->run) - static_cast<int>(pool->exited) - blocked);
  VLOG(3) << "TMActive entry. pool=" << pool->index << ". run=" << pool->run
          << " idle=" << pool->idle.size() << " blocked=" << blocked
          << " exited=" << pool->exited << " dying=" << pool->dying << " num_active=" << active;
  return active;
}

void TMCreateWorker(ThreadManager::Rep* rep, TMPool* pool) {
  TMThread* t = new TMThread;
  Options options = rep->thread_options;
  options.set_joinable(true);
  t->thread = new ClosureThread(options, pool->name,
                                NewPermanentCallback(&TMWorker, rep, pool, t));
  t->thread->Start();
  ++pool->created;
  ++pool->create_pending;
  pool->threads.insert(t);
  VLOG(3) << "TMCreateWorker exit. t=" << static_cast<void*>(t);
}

void TMQueueKillThreads(TMPool* pool, int n) {
  CHECK(n >= 0) << "to_kill >= 0";
  if (n == 0) return;
  pool->kill_pending += n;
  for (int i = 0; i < n; ++i) TMAddToPool(pool, nullptr, nullptr, kAtFront);
}

void TMKillIdleThread(TMPool* pool, int i) {
  TMThread* t = pool->idle[i];
  VLOG(3) << "TMKillIdleThread entry. thread_to_kill=" << static_cast<void*>(t);
  pool->idle[i] = pool->idle.back();
  pool->idle.pop_back();
  t->exit = true;
  t->waiting = false;
  t->cv.Signal();
  pool->next_check_ms.store(0, std::memory_order_relaxed);
  pool->created_at_last_kill = static_cast<int32_t>(pool->created);
}

void TMKillIdleThreads(TMPool* pool, int64_t now_ms) {
  pool->mu.AssertHeld();
  if (pool->last_idle_scan_ms + kIdleScanMs < now_ms) {
    pool->last_idle_scan_ms = now_ms;
    bool retired = false;
    for (size_t i = 0; i < pool->idle.size();) {
      TMThread* t = pool->idle[i];
      if (t->idle_since_ms + kIdleRetireMs <= now_ms) {
        if (t->idle_since_ms == 0) {
          t->idle_since_ms = now_ms;
        } else if (!retired && static_cast<int>(pool->idle.size()) > kMinIdleThreads) {
          TMKillIdleThread(pool, static_cast<int>(i));
          retired = true;
          continue;  // the last idle thread moved to position i
        }
      }
      ++i;
    }
  }
  VLOG(5) << "TMKillIdleThreads exit.";
}

int TMReduceIdleThreads(TMPool* pool, int n) {
  CHECK(n > 0) << "num_to_kill_requested > 0";
  VLOG(3) << "TMReduceIdleThreads entry. pool=" << pool->index;
  const int k = std::min(n, TMIdleThreads(pool));
  for (int i = 0; i < k; ++i) TMKillIdleThread(pool, 0);
  VLOG(3) << "TMReduceIdleThreads exit. pool=" << pool->index << " num_kills_queued=" << k;
  return k;
}

void TMReduceThreads(TMPool* pool, int current, int desired) {
  CHECK(current >= desired) << "cur_threads >= desired_threads";
  VLOG(3) << "TMReduceThreads entry. pool=" << pool->index;
  int nonidle = 0;
  if (current != desired) {
    const int k = TMReduceIdleThreads(pool, current - desired);
    nonidle = current - desired - k;
    TMQueueKillThreads(pool, nonidle);
  }
  VLOG(3) << "TMReduceThreads exit. pool=" << pool->index << " num_nonidle_to_kill=" << nonidle;
}

void TMIncreaseThreads(ThreadManager::Rep* rep, TMPool* pool, int current, int desired) {
  CHECK(current < desired) << "cur_threads < desired_threads";
  VLOG(3) << "TMIncreaseThreads entry." << " cur_threads=" << current << " desired=" << desired;
  for (int i = current; i < desired; ++i) TMCreateWorker(rep, pool);
  VLOG(3) << "TMIncreaseThreads exit." << " pool=" << pool->index
          << " num_threads=" << desired - current;
}

void TMCleanExitedThreads(TMPool* pool) {
  while (!pool->exited_threads.empty()) {
    TMThread* t = pool->exited_threads.back();
    pool->threads.erase(t);
    t->thread->Join();
    delete t->thread;
    delete t;
    pool->exited_threads.pop_back();
  }
}

int64_t TMOverseePoolInterval(ThreadManager::Rep* rep, TMPool* pool, int64_t now_ms) {
  const int64_t next = pool->next_check_ms.load(std::memory_order_relaxed);
  if (now_ms < next) return next;
  MutexLock l(&pool->mu);
  pool->wake_requested.store(0, std::memory_order_relaxed);
  int64_t result;
  if (pool->work.empty() || !pool->idle.empty()) {
    TMKillIdleThreads(pool, now_ms);
    result = pool->was_idle ? now_ms + 50 : 0;
    pool->was_idle = true;
  } else {
    pool->was_idle = false;
    if (pool->run == pool->created) {
      const ThreadManagerAction action = TMRunCreationPolicy(rep, pool, now_ms);
      result = now_ms + action.delay_ms;
      if (action.create) {
        TMCreateWorker(rep, pool);
        tm_overseer_asleep = false;
      } else if (action.desired_threads >= 0) {
        int current = TMLiveThreads(pool) + pool->create_pending - pool->kill_pending;
        for (; current < action.desired_threads; ++current) TMCreateWorker(rep, pool);
        if (current > action.desired_threads) {
          TMQueueKillThreads(pool, current - action.desired_threads);
        }
        tm_overseer_asleep = false;
      }
    } else {
      result = now_ms + 2;
      tm_overseer_asleep = false;
    }
  }
  TMCleanExitedThreads(pool);
  pool->next_check_ms.store(result, std::memory_order_relaxed);
  return result;
}

int64_t TMOverseePoolTimer(ThreadManager::Rep* rep, TMPool* pool, int64_t now_ms) {
  const int64_t next = pool->next_check_ms.load(std::memory_order_relaxed);
  if (now_ms < next) return next;
  MutexLock l(&pool->mu);
  if (pool->work.empty() || !pool->idle.empty()) TMKillIdleThreads(pool, now_ms);
  VLOG(3) << "TMOverseePoolTimer. Timer policy invocation.";
  ThreadManagerAction action;
  TMApplyTimerPolicy(rep, pool, now_ms, &action);
  const int64_t result = now_ms + (action.delay_ms > 0 ? action.delay_ms : kTMOverseerSleepMS);
  TMCleanExitedThreads(pool);
  pool->next_check_ms.store(result, std::memory_order_relaxed);
  return result;
}

}  // namespace thread

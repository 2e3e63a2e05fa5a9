// The records of a ThreadManager shared by the manager, its workers and the
// overseer (thread/threadmanager_overseer.cc), and the operations they use.
// Not for other callers. Lock order: tm_mu, then a pool's mu, then a
// queue's mu; a manager's mu is taken with no other lock held.
#ifndef THREAD_THREADMANAGER_INTERNAL_H_
#define THREAD_THREADMANAGER_INTERNAL_H_

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/atomicops.h"
#include "base/condvar.h"
#include "base/mutex.h"
#include "thread/threadmanager.h"

class Closure;
class Thread;

namespace thread {

constexpr int kTMMaxPools = 16;
constexpr int64_t kTMOverseerSleepMS = 1000;

// One unit of pool work; a null closure is a kill marker.
struct TMWork {
  Closure* closure = nullptr;
  ManagedQueue::Rep* q_rep = nullptr;
  int32_t queue_id = 0;
  bool counted = false;  // holds one of its queue's running slots
};

// One worker thread of a pool; its fields are guarded by the pool's mu.
struct TMThread {
  Thread* thread = nullptr;
  bool exit = false;
  bool waiting = false;
  CondVar cv;
  int64_t idle_since_ms = 0;
  TMWork work;
};

// A worker pool; fields are guarded by mu except where noted.
struct TMPool {
  Mutex mu;
  std::deque<TMWork> work;
  std::unordered_set<TMThread*> threads;
  std::vector<TMThread*> idle;  // the last is woken first
  int64_t last_idle_scan_ms = 0;
  std::atomic<int32_t> wake_requested{0};  // relaxed, no lock
  std::atomic<int64_t> next_check_ms{0};   // relaxed, no lock
  std::vector<TMThread*> exited_threads;
  CondVar exited_cv;
  CondVar drained_cv;
  int64_t completed = 0;
  uint32_t created = 0;
  int32_t created_at_last_kill = 0;
  uint32_t run = 0;
  uint32_t exited = 0;
  bool dying = false;
  bool was_idle = false;
  int32_t desired = -1;
  int32_t kill_pending = 0;
  int32_t create_pending = 0;
  Atomic32 blocked = 0;  // threads blocked in a wait; no lock
  int32_t index = 0;
  std::string name;
};

class ThreadManager::Rep {
 public:
  int32_t n_pools = 0;
  int32_t repi = -1;  // index in the overseer's list, guarded by tm_mu
  Options thread_options;
  ThreadManagerPolicy* policy = nullptr;  // owned
  std::atomic<uint64_t> rand{0};          // relaxed, no lock
  Mutex mu;
  CondVar cv;  // signalled when refcount drops to 0
  int32_t refcount = 0;
  int32_t next_queue_id = 0;
  TMPool pools[kTMMaxPools];
};

class ManagedQueue::Rep : public ManagedQueue {
 public:
  Rep(const std::string& name, const ManagedQueueOptions& options, ThreadManager::Rep* manager,
      int32_t id);

  const std::string name;
  const ManagedQueueOptions options;
  ThreadManager::Rep* const manager;
  const int32_t id;
  Mutex mu;
  int32_t queue_refcount = 1;
  int32_t queue_running = 0;
  int32_t add_after_pending = 0;
  int32_t queue_waiters = 0;
  CondVar cv;  // callers waiting for room
  std::deque<Closure*> queue_work;
};

// Process-wide overseer state (threadmanager_overseer.cc).
extern Mutex tm_mu;
extern CondVar tm_cv;                              // wakes the overseer
extern std::vector<ThreadManager::Rep*>* tm_vec;   // guarded by tm_mu
extern bool tm_overseer_asleep;                    // guarded by tm_mu

// The default pool count for c CPUs: one pool per four CPUs, rounded up to
// a power of two, at most 16.
int32_t TMNumPoolsForCPUs(int c);
// For tests: forgets the computed default pool count.
void TMResetDefaultPoolsForTesting();

// Unix milliseconds now.
int64_t TMNowMs();

// Places work in the pool (mu held), waking the most recently idle thread;
// flags bit 0 puts it at the front, bit 1 marks it counted. True when the
// overseer may have to add a thread.
constexpr int kAtFront = 1;
constexpr int kCounted = 2;
bool TMAddToPool(TMPool* pool, Closure* closure, ManagedQueue::Rep* q_rep, int flags);

// Worker loop of t in pool (manager.cc).
void TMWorker(ThreadManager::Rep* rep, TMPool* pool, TMThread* t);

// Starts the overseer thread; tm_mu held.
void TMStartOverseer();
// Wakes the overseer if it sleeps.
void TMWakeOverseer();

// Thread-count operations of the overseer; the pool's mu held.
void TMCreateWorker(ThreadManager::Rep* rep, TMPool* pool);
void TMQueueKillThreads(TMPool* pool, int n);
void TMKillIdleThread(TMPool* pool, int i);
void TMKillIdleThreads(TMPool* pool, int64_t now_ms);
int TMReduceIdleThreads(TMPool* pool, int n);
void TMReduceThreads(TMPool* pool, int current, int desired);
void TMIncreaseThreads(ThreadManager::Rep* rep, TMPool* pool, int current, int desired);
void TMCleanExitedThreads(TMPool* pool);
int TMIdleThreads(TMPool* pool);
int TMActiveThreads(TMPool* pool);

// One pool's check at now_ms; returns its next check time (0: next pass).
// tm_mu held by the overseer; the pool's mu is taken inside.
int64_t TMOverseePoolInterval(ThreadManager::Rep* rep, TMPool* pool, int64_t now_ms);
int64_t TMOverseePoolTimer(ThreadManager::Rep* rep, TMPool* pool, int64_t now_ms);

}  // namespace thread

#endif  // THREAD_THREADMANAGER_INTERNAL_H_

// The process-wide list of live threads: one LiveThread record per thread
// started through Thread, plus the thread that loaded the library ("main")
// and any thread that registers itself. Stack dumps, watchers and
// watchdogs walk it to find threads by kernel id and name.
//
//   Thread_RegisterExternalThread("poller");      // a foreign thread joins
//   const LiveThread* me = Thread_GetMyLiveThread();
//   printf("%s\n", LiveThread_Name(me));          // "poller/12345"
//
// A record is created on and describes its own thread, and is deleted when
// that thread exits. Registration never waits for the list lock, which
// readers may hold for long: new records wait in a pending list until the
// lock is next taken. The accessors are safe in signal handlers.
#ifndef THREAD_LIVETHREAD_H_
#define THREAD_LIVETHREAD_H_

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "base/mutex.h"

namespace base {
namespace synchronization_internal {
struct PerThreadSynch;
}  // namespace synchronization_internal
}  // namespace base

// The record of one registered thread.
class LiveThread {
 public:
  static constexpr int kStackCount = 32;

  // Fills the record from the calling thread; an empty prefix is shown as
  // "unnamed".
  explicit LiveThread(const std::string& name_prefix);
  ~LiveThread();
  LiveThread(const LiveThread&) = delete;
  LiveThread& operator=(const LiveThread&) = delete;

  // Adds the record to the list and hands it to the calling thread, which
  // deletes it at exit. Fatal when the thread already has a record.
  void MakeLive();

  // The creator's stack, copied in by the thread body (at most kStackCount).
  void SetCreatorStack(void* const* pcs, int depth);
  int creator_stack_depth() const { return creator_stack_depth_; }
  void* const* creator_stack() const { return creator_stack_; }

  // An alternate signal stack that the record unmaps when destroyed.
  void SetAltSignalStack(void* addr, size_t size) {
    alt_signal_stack_addr_ = addr;
    alt_signal_stack_size_ = size;
  }

  pthread_t pthread_tid;
  base::synchronization_internal::PerThreadSynch* per_thread_synch;

 private:
  friend int LiveThread_OS_TID(const LiveThread*);
  friend const char* LiveThread_NamePrefix(const LiveThread*);
  friend const char* LiveThread_Name(const LiveThread*);
  friend class LiveThreadList;

  int32_t process_id_;
  void* creator_stack_[kStackCount];
  int creator_stack_depth_ = 0;
  char* name_prefix_;
  char* name_;
  void* alt_signal_stack_addr_ = nullptr;
  size_t alt_signal_stack_size_ = 0;
  std::list<LiveThread*>::iterator position_;
  bool listed_ = false;
};

int LiveThread_OS_TID(const LiveThread* t);
pthread_t LiveThread_Pthread_TID(const LiveThread* t);
const char* LiveThread_NamePrefix(const LiveThread* t);
const char* LiveThread_Name(const LiveThread* t);

// The calling thread's record, or null; never creates one.
LiveThread* Thread_GetMyLiveThread();
// Registers the calling thread under the prefix unless it has a record.
void Thread_RegisterExternalThread(const std::string& name_prefix);

// The kernel id of the thread that loaded the library, recorded at load
// time (it stays valid after that thread's record is gone).
int Thread_MainThreadOSTID();

// The list itself. Readers hold Lock() while walking begin()..end().
class LiveThreadList {
 public:
  using iterator = std::list<LiveThread*>::iterator;

  static LiveThreadList* Get();

  iterator Add(LiveThread* t);
  void Remove(iterator position, LiveThread* t);

  void Lock();
  bool TryLock();
  void Unlock();

  // The caller holds the lock (asserted).
  iterator begin();
  iterator end();
  // No lock: for a last-resort walk only.
  iterator BeginUnsafe() { return list_.begin(); }
  iterator EndUnsafe() { return list_.end(); }

 private:
  void TransferPendingLiveThreads();

  Mutex mu_;
  std::list<LiveThread*> list_;     // guarded by mu_
  Mutex pending_mu_;
  std::list<LiveThread*> pending_;  // guarded by pending_mu_
};

#endif  // THREAD_LIVETHREAD_H_

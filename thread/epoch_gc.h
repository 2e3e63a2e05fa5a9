// EpochGC, epoch-based reclamation: readers bracket their reads of a
// shared structure with Enter and Leave (or the lock-free EnterFast and
// LeaveFast), writers that unlink an object hand it to Delete with a
// function that frees it, and GC() runs that function once no reader that
// could have seen the object is left. Three epochs rotate; each GC waits
// for the readers of the oldest epoch, makes it current and runs the
// deletions recorded while it was last current:
//
//   EpochGC gc;
//   long t = gc.EnterFast();  const Key* k = current_key.load();  ...  gc.LeaveFast(t);
//   EGC<Key>::Delete(&gc, old_key);   // deleted by a later GC
//   gc.GCIfNecessary(1000, 100);
//
// Thread-safe. Deletion functions run on the thread calling GC(), with no
// lock of the collector's held but the one that orders deletions; they may
// call Delete but not GC() on the same collector. A reader that never
// leaves makes every later GC wait for ever.
//
// The shared state of a collector (its Rep, with a per-thread key of its
// own) is never freed: a destroyed collector's Rep serves the next one.
#ifndef THREAD_EPOCH_GC_H_
#define THREAD_EPOCH_GC_H_

#include <stdint.h>

#include <atomic>

class EpochGC {
 public:
  EpochGC();
  EpochGC(const EpochGC&) = delete;
  EpochGC& operator=(const EpochGC&) = delete;
  // Runs every pending deletion first: three GCs, then more while the
  // deletion functions record deletions of their own.
  ~EpochGC();

  // A lock-free read section: EnterFast returns the token to pass to
  // LeaveFast. Sections nest.
  long EnterFast();
  void LeaveFast(long token);

  // A locked read section: Enter returns the epoch to pass to Leave.
  long Enter();
  void Leave(long epoch);

  // Records that fn is to run on arg once every current reader has left.
  // A null arg is ignored.
  void Delete(void (*fn)(const void*), const void* arg);

  // Advances the epoch and runs the deletions that became safe.
  void GC();
  // GC() when more than max_pending deletions are pending, or (unless
  // max_age_ms is 2147483647) when the last GC began max_age_ms or more
  // milliseconds ago.
  void GCIfNecessary(int max_age_ms, int max_pending);
  // Runs GC() three times: every deletion recorded before the call runs.
  void WaitForReadersToLeave();

  struct Rep;

 private:
  Rep* rep_;
  // 0, 1 or 2; written only by GC() under the Rep's mu, with a release
  // store and then a sequentially consistent fence.
  std::atomic<int> epoch_;
  int per_thread_key_;      // the Rep's
};

// The typed form of EpochGC::Delete: the object is deleted as a T later.
template <typename T>
class EGC {
 public:
  static void Delete(EpochGC* gc, const T* object) { gc->Delete(&FreeFunc, object); }
  // Deletes the object as a T; null is ignored.
  static void FreeFunc(const void* object) { delete static_cast<const T*>(object); }
};

#endif  // THREAD_EPOCH_GC_H_

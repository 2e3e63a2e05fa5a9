// WatchDog: watches one thread that promises to call Alive() at least once
// per timeout. When the promise is broken the watchdog fires: its callback
// runs, or, without one, the hung thread's stack is written out and the
// process stops. There is no watchdog thread: expiry is found by whichever
// thread next calls Alive() on any watchdog (at most once a second), by
// SetTimeout and by WatchDog::CheckAlive().
//
//   WatchDog dog("ThreadPool worker", 60);
//   for (;;) {
//     dog.Disable();            // idle waits never fire it
//     Closure* c = queue->Get();
//     dog.Alive();
//     c->Run();
//   }
//
// Alive() usually reads the clock and three words and takes no lock. A
// callback runs without the registry lock on the thread that found the
// expiry, never twice at once for one watchdog, and may delete its own
// watchdog.
#ifndef THREAD_WATCHDOG_H_
#define THREAD_WATCHDOG_H_

#include <pthread.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/atomicops.h"
#include "base/callback.h"

class WatchDog {
 public:
  // timeout_sec >= 1, else fatal. Armed from construction.
  WatchDog(const std::string& name, int timeout_sec);
  virtual ~WatchDog();
  WatchDog(const WatchDog&) = delete;
  WatchDog& operator=(const WatchDog&) = delete;

  // The watched thread (the first caller) reports progress.
  void Alive();
  // Suspends the watchdog until the next Alive().
  void Disable() { base::subtle::NoBarrier_Store(&disabled_, 1); }
  bool IsDisabled() const { return base::subtle::NoBarrier_Load(&disabled_) != 0; }

  // Sets the timeout (>= 1, else fatal), re-arms and checks all watchdogs;
  // returns the previous timeout in whole seconds.
  int SetTimeout(int timeout_sec);
  int timeout();

  // Null or repeatable (fatal otherwise); the watchdog owns it.
  void SetCallback(Callback1<WatchDog*>* callback);

  const std::string& name() const { return name_; }
  // "Thread id ... last called Alive() ...s ago (hh:mm:ss) timeout is ...";
  // returns the formatted length.
  int PrintStatus(char* buffer, int size);
  void PrintStackTrace();
  void PrintStackTraceTo(void (*writer)(const char* text, void* arg), void* arg);

  // Runs the expiry check for every watchdog now.
  static void CheckAlive();

  // Reports the expiry with the watched thread's stack and stops the process.
  void TimedOut();

 private:
  struct DogCall {
    WatchDog* dog;
    int dogs_index;
    int generation;
    std::shared_ptr<Callback1<WatchDog*>> callback;
  };

  static void CheckTimeout(int64_t now, std::vector<DogCall>* calls);
  static void RunCallbacks(const std::vector<DogCall>& calls);

  AtomicWord deadline_cycles_;     // plain atomic words
  AtomicWord last_alive_cycles_;
  AtomicWord alive_skip_cycles_ = 0;
  Atomic32 owner_known_ = 0;       // release store, acquire load
  Atomic32 tid_;
  pthread_t pthread_id_;
  std::shared_ptr<Callback1<WatchDog*>> callback_;  // guarded by the registry lock
  int32_t callback_tid_ = 0;       // guarded by the registry lock
  int32_t generation_;
  int32_t dogs_index_;             // guarded by the registry lock
  const std::string name_;
  AtomicWord timeout_cycles_;
  Atomic32 disabled_ = 0;
};

#endif  // THREAD_WATCHDOG_H_

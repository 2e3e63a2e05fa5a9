// Notification: a one-shot event. One thread calls Notify() once; any
// number of threads may ask whether that happened or wait for it. A thread
// that sees it notified also sees everything the notifier wrote before.
//
//   Notification done;
//   pool->Schedule([&] { Work(); done.Notify(); });
//   done.WaitForNotification();
//
// Thread-safe. Destroying the object right after Notify() returned on
// another thread is safe.
#ifndef BASE_NOTIFICATION_H_
#define BASE_NOTIFICATION_H_

#include "base/atomicops.h"
#include "base/macros.h"
#include "base/mutex.h"
#include "base/time/duration.h"
#include "base/time/time.h"

class Notification {
 public:
  Notification() : notified_(0) {}
  // For globals: writes nothing; the zero-filled object is unnotified.
  explicit Notification(base::LinkerInitialized)
      : mutex_(base::LINKER_INITIALIZED) {}
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;
  ~Notification();

  // Marks the event; a second call is fatal.
  void Notify();

  // Takes no lock.
  bool HasBeenNotified() const {
    return base::subtle::Acquire_Load(&notified_) != 0;
  }

  void WaitForNotification() const;
  // True when notified before the timeout or deadline.
  bool WaitForNotificationWithTimeout(base::Duration timeout) const;
  bool WaitForNotificationWithDeadline(base::Time deadline) const;

 private:
  static bool HasBeenNotifiedInternal(const Atomic32* notified) {
    return base::subtle::Acquire_Load(notified) != 0;
  }

  mutable Mutex mutex_;
  Atomic32 notified_;  // 0, then 1; written under mutex_ with release order
};

#endif  // BASE_NOTIFICATION_H_

#include "base/notification.h"

#include "base/logging.h"

Notification::~Notification() {
  // A Notify() still inside its locked section finishes first.
  MutexLock l(&mutex_);
}

void Notification::Notify() {
  MutexLock l(&mutex_);
  if (base::subtle::NoBarrier_Load(&notified_) != 0) {
    LOG(FATAL) << "Notify() method called more than once for Notification "
                  "object "
               << static_cast<const void*>(this);
  }
  base::subtle::Release_Store(&notified_, 1);
}

void Notification::WaitForNotification() const {
  if (HasBeenNotified()) return;
  mutex_.LockWhen(Condition(&HasBeenNotifiedInternal, &notified_));
  mutex_.Unlock();
}

bool Notification::WaitForNotificationWithTimeout(
    base::Duration timeout) const {
  if (HasBeenNotified()) return true;
  const bool notified = mutex_.LockWhenWithTimeout(
      Condition(&HasBeenNotifiedInternal, &notified_), timeout);
  mutex_.Unlock();
  return notified;
}

bool Notification::WaitForNotificationWithDeadline(base::Time deadline) const {
  if (HasBeenNotified()) return true;
  const bool notified = mutex_.LockWhenWithDeadline(
      Condition(&HasBeenNotifiedInternal, &notified_), deadline);
  mutex_.Unlock();
  return notified;
}

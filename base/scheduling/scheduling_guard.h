// Rescheduling guards: code that must not be descheduled cooperatively in
// the middle of a critical section (spin locks, once-initialisation in
// kernel-only mode) disables the calling thread's cooperative rescheduling
// and re-enables it afterwards. The disable count lives in the thread's
// identity record; a thread without one has nothing to disable.
//
//   bool disabled = SchedulingGuard::DisableRescheduling();
//   ...
//   SchedulingGuard::EnableRescheduling(disabled);
//
// Each call touches only the calling thread's own record.
#ifndef BASE_SCHEDULING_SCHEDULING_GUARD_H_
#define BASE_SCHEDULING_SCHEDULING_GUARD_H_

#include "base/thread_identity.h"

namespace base {
namespace scheduling {

class SchedulingGuard {
 public:
  // Returns whether anything was disabled (false on a thread without an
  // identity record).
  static bool DisableRescheduling() {
    subtle::ThreadIdentity* identity = subtle::CurrentThreadIdentity(false);
    if (identity == nullptr) return false;
    ++identity->scheduler_state.rescheduling_disable_count;
    return true;
  }
  // Undoes one DisableRescheduling that returned disabled.
  static void EnableRescheduling(bool disabled) {
    if (!disabled) return;
    --subtle::CurrentThreadIdentity(false)
          ->scheduler_state.rescheduling_disable_count;
  }

  // Disables rescheduling for the life of the scope.
  class ScopedDisable {
   public:
    ScopedDisable() : disabled_(DisableRescheduling()) {}
    ~ScopedDisable() { EnableRescheduling(disabled_); }
    ScopedDisable(const ScopedDisable&) = delete;
    ScopedDisable& operator=(const ScopedDisable&) = delete;

   private:
    const bool disabled_;
  };
};

}  // namespace scheduling
}  // namespace base

#endif  // BASE_SCHEDULING_SCHEDULING_GUARD_H_

#include "base/scheduling/scheduling_guard.h"

#include "base/thread_identity.h"

namespace base {
namespace scheduling {

bool SchedulingGuard::DisableRescheduling() {
  subtle::ThreadIdentity* identity = subtle::CurrentThreadIdentity(false);
  if (identity == nullptr) return false;
  ++identity->scheduler_state.rescheduling_disable_count;
  return true;
}

void SchedulingGuard::EnableRescheduling(bool disabled) {
  if (!disabled) return;
  --subtle::CurrentThreadIdentity(false)
        ->scheduler_state.rescheduling_disable_count;
}

}  // namespace scheduling
}  // namespace base

#include "base/scheduling/domain.h"

#include "base/scheduling/scheduling_guard.h"
#include "base/thread_identity.h"

namespace base {
namespace scheduling {

Schedulable* Domain::CurrentThreadSchedulable() {
  subtle::ThreadIdentity* identity = subtle::CurrentThreadIdentity(false);
  if (identity == nullptr) return nullptr;
  return identity->scheduler_state.get_bound_schedulable();
}

// TODO(sync): the domain's own region hooks are called here once threads
// can be bound to schedulable entities of a domain (they wait for the
// scheduling domains and schedulers); until then no thread is bound and
// both functions return at the binding test.
void Domain::StartPotentiallyBlockingRegion() {
  subtle::ThreadIdentity* identity = subtle::CurrentThreadIdentity(false);
  if (identity == nullptr) return;
  if (identity->scheduler_state.get_bound_schedulable() == nullptr) return;
  if (identity->scheduler_state.blocking_region_depth++ != 0) return;
  SchedulingGuard::DisableRescheduling();
}

void Domain::FinishPotentiallyBlockingRegion() {
  subtle::ThreadIdentity* identity = subtle::CurrentThreadIdentity(false);
  if (identity == nullptr) return;
  if (identity->scheduler_state.get_bound_schedulable() == nullptr) return;
  if (--identity->scheduler_state.blocking_region_depth != 0) return;
  SchedulingGuard::EnableRescheduling(true);
}

}  // namespace scheduling
}  // namespace base

#include "base/process_state.h"

#include "base/atomicops.h"

namespace base {
namespace {

Atomic32 process_is_dying = 0;

}  // namespace

void SignalThatProcessIsDying() { subtle::Release_Store(&process_is_dying, 1); }

bool ProcessIsDying() { return subtle::Acquire_Load(&process_is_dying) != 0; }

}  // namespace base

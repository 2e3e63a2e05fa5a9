// Work that other modules register to run when the process dies of a
// signal: closures and (signal number, signal context) callbacks, each in
// an ordinary list and a signal-safe list. The failure signal handler runs
// the signal-safe lists first, from inside the handler, and the ordinary
// ones later in its report.
//
//   RunSignalSafeClosureOnFailure(NewPermanentCallback(&FlushRing));
//
// Registration and cancellation are serialised by a mutex; execution takes
// no lock (it can run in a signal handler) and consumes its list, so a
// list runs at most once. A failure that happens while another thread is
// registering into a list runs without that list. The lists do not own
// what they hold: a one-shot closure deletes itself when run, a cancelled
// one is not deleted.
#ifndef BASE_FAILURE_CALLBACKS_H_
#define BASE_FAILURE_CALLBACKS_H_

#include "base/callback.h"

// Closures and callbacks that may take locks or allocate.
void RunOnFailure(Closure* closure);
bool CancelRunOnFailure(Closure* closure);
void RunOnFailureCallback2(Callback2<int, void*>* callback);
bool CancelRunOnFailureCallback2(Callback2<int, void*>* callback);

// Closures and callbacks that are async-signal-safe.
void RunSignalSafeClosureOnFailure(Closure* closure);
bool CancelRunSignalSafeClosureOnFailure(Closure* closure);
void RunSignalSafeOnFailureCallback2(Callback2<int, void*>* callback);
bool CancelRunSignalSafeOnFailureCallback2(Callback2<int, void*>* callback);

// The Cancel functions remove every entry equal to the pointer and return
// whether there was one. A registered closure's trace context is reset
// first, so that it runs without its creator's trace.

namespace base {
namespace internal {

enum IsSafeType { kNotSignalSafe = 0, kSignalSafe = 1 };

// Takes the chosen list out of its slot and runs it in registration
// order: callbacks with (sig, context), closures with no arguments.
void ExecuteFailureCallbacks(int sig, void* context, IsSafeType safe);
void ExecuteFailureClosures(int sig, IsSafeType safe);

}  // namespace internal
}  // namespace base

#endif  // BASE_FAILURE_CALLBACKS_H_

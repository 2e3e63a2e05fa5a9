// Cancellable delayed closures: AddCancellable schedules a closure on any
// executor after a delay and gives back a handle; Cancel withdraws the
// closure if it has not started, or waits a while for it to finish.
//
//   thread::ExecutorHandle h;
//   thread::AddCancellable(pool, 500, NewCallback(this, &Conn::Timeout), &h);
//   ...
//   Closure* taken;
//   if (thread::Cancel(h, 0, &taken)) delete taken;   // never runs now
//
// Handles are spread over 256 independently locked shards; a thread sticks
// to the shard it used last unless that one is busy. The wrapped closure
// runs with no shard lock held. Any thread.
#ifndef THREAD_CANCELLABLE_H_
#define THREAD_CANCELLABLE_H_

#include <cstdint>

#include "thread/executor_handle.h"

class Closure;

namespace thread {

class Executor;

// Schedules closure on executor after delay_ms so that it can be
// cancelled; writes *handle before the executor sees the work.
void AddCancellable(Executor* executor, int delay_ms, Closure* closure,
                    ExecutorHandle* handle);

// True when, on return, the closure is not running and will never run
// through this handle; false when it is still running (after waiting up to
// wait_ms for it to finish). *out receives the closure when this call took
// it away before it started (the caller then owns it), else null. A handle
// whose key its shard never issued is fatal.
bool Cancel(ExecutorHandle handle, int64_t wait_ms, Closure** out);

namespace internal {
// True from AddCancellable until the handle's wrapper has run or been
// deleted by its executor.
bool IsActiveExecutorHandle(ExecutorHandle handle);
}  // namespace internal

}  // namespace thread

#endif  // THREAD_CANCELLABLE_H_

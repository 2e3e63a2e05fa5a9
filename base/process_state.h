// Whether the process is dying: set on the way to a fatal end (a FATAL log
// message, the failure handler's alarm) so that other code can avoid work
// that no longer matters. Lock-free; async-signal-safe.
#ifndef BASE_PROCESS_STATE_H_
#define BASE_PROCESS_STATE_H_

namespace base {

// Marks the process as dying (release order).
void SignalThatProcessIsDying();

// True once SignalThatProcessIsDying has run (acquire order).
bool ProcessIsDying();

}  // namespace base

#endif  // BASE_PROCESS_STATE_H_

// Process facts: whether the process is dying (set on the way to a fatal
// end - a FATAL log message, the failure handler's alarm - so that other
// code can avoid work that no longer matters; lock-free, async-signal-safe),
// and how long it has been up.
#ifndef BASE_PROCESS_STATE_H_
#define BASE_PROCESS_STATE_H_

#include <cstdint>

namespace base {

// Marks the process as dying (release order).
void SignalThatProcessIsDying();

// True once SignalThatProcessIsDying has run (acquire order).
bool ProcessIsDying();

// Starts the uptime timer; start-up calls it once, early. A second call is
// an assertion failure.
void StartUpWallTimer();
// Milliseconds the uptime timer has run; an assertion failure before
// StartUpWallTimer.
int64_t GetUptimeInMs();

}  // namespace base

#endif  // BASE_PROCESS_STATE_H_

// Process-wide states around a failure: whether the process is dying,
// whether a failure may leave a core, the core-size limit saved at
// start-up, the notifier of process state changes, and how long the
// process has been up.
//
//   SaveCoreLimit();                 // start-up, before the handlers
//   ...
//   if (base::ProcessIsDying()) return;
//
// The states only go from unset to set; they are lock-free and
// async-signal-safe. SaveCoreLimit runs once on the start-up thread before
// any failure can be handled.
#ifndef BASE_PROCESS_STATE_H_
#define BASE_PROCESS_STATE_H_

#include <sys/resource.h>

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

namespace process_state {

// One kind of process state change, by name.
struct NotificationMessage {
  const char* name;
};

// "InitTavrelDone", "AppInitDone", "TestCaseStart", "TestStart",
// "TestEnd", "TestCaseEnd", "ShutdownBegin", in that order.
extern const NotificationMessage notification_messages[7];
extern const NotificationMessage* const kInitTavrelDone;

// With a message, VLOG(1)s the change with its detail (may be null) and
// returns true; without one returns false.
bool ReportChange(const NotificationMessage* message, const char* detail);

}  // namespace process_state
}  // namespace base

// After SetNoCoreOnError a failure leaves no core file.
void SetNoCoreOnError();
bool GetNoCoreOnError();

// Saves the RLIMIT_CORE pair; unless allow_kernel_coredumps, then sets the
// soft limit to 0 (keeping the hard one) so that the kernel writes no core
// while the user-space writer knows the limit. Returns the last rlimit
// call's result.
int SaveCoreLimit();

// Unless allow_kernel_coredumps, puts the saved pair back with the raw
// system call (async-signal-safe) and returns its result (-1 and errno on
// failure); 0 otherwise.
int RestoreSavedCoreLimit();

// The pair SaveCoreLimit saved.
const struct rlimit* GetSavedCoreLimit();

#endif  // BASE_PROCESS_STATE_H_

// The core step of the failure signal handler: the connection to a
// core-collecting daemon and the choice between the previous handler, no
// core, a user-space core and the kernel's core. Async-signal-safe apart
// from what the user-space core writer does.
#ifndef BASE_FAILURE_CORE_H_
#define BASE_FAILURE_CORE_H_

#include <signal.h>

namespace base {
namespace internal {

// The dispositions of signals 0..64 before the failure handler replaced
// them (SIG_DFL where it did not).
extern struct sigaction old_signal_actions[65];

// The previous handler of sig when it was a function; null otherwise.
const void* PreviousHandlerFunction(int sig);

// Calls the previous handler of sig, when it was a function, the way it
// was installed: with info and context when it asked for them. False when
// there was none.
bool CallPreviousHandler(int sig, siginfo_t* info, void* context);

// Connects to the abstract stream socket named by name ("@" and the name)
// within 5000 ms and accepts it when its peer runs as root or as this
// process's user; the descriptor (blocking) or -1. A name of 108
// characters or more is a fatal raw check.
int ConnectToCoredumpSocket(const char* name);

// Hands sig to the previous handler when there was one (false); otherwise
// leaves no core with no_core_on_error (true), or writes a user-space core
// to core_fd (core_name "@...") or the file core_name, limited by the
// saved or current core limit, and reports whether one was written, in
// which case the kernel's core limit is set to zero.
bool DumpCore(int sig, siginfo_t* info, void* context, const char* core_name, int core_fd);

}  // namespace internal
}  // namespace base

#endif  // BASE_FAILURE_CORE_H_

// The failure signal handler: on SIGSEGV, SIGILL, SIGFPE, SIGABRT, SIGBUS
// or SIGTERM it writes the crash report (standard error first, then the
// log files), runs the registered failure callbacks, leaves a core to the
// user-space writer or the kernel, and lets the process die by the same
// signal. Start-up installs it once:
//
//   SaveCoreLimit();
//   InstallSignalHandlers();
//
// Other modules ask ShouldInstallDefaultSignalHandler(group, signo) before
// installing a handler of their own. Only the first failing thread writes
// a report; the state below is read from signal handlers and is lock-free.
#ifndef BASE_FAILURE_SIGNAL_HANDLER_H_
#define BASE_FAILURE_SIGNAL_HANDLER_H_

#include <string>

// Set right before abort() by code that has already printed a stack trace,
// so that the handler of the resulting SIGABRT does not print a second one.
extern bool suppress_sigabort_trace;

// Writes the stacks of the threads into the report; the default writes
// the address map as one WARNING (unless skip_address_map). The thread
// library installs its all-threads dumper here.
extern void (*thread_stack_dumper)(void* context);
void DefaultStackDumper(void* context);

// Ignores SIGHUP and SIGPIPE unless their groups are switched off, sets up
// the alternate signal stack when wanted, and installs the failure handler
// (or the looping one, with infinite_loop_on_signal) for every failure
// signal that the switch allows. A failing sigaction is fatal.
void InstallSignalHandlers();

// Whether a handler of group ("failure", "profiling", "rtselectserver",
// "stackdump", "hup", "pipe") may be installed for signo, by the flags
// install_signal_handlers and install_named_signal_handlers.
bool ShouldInstallDefaultSignalHandler(const std::string& group, int signo);

// Whether signal handlers run on an alternate stack; asked for each thread.
bool UseAlternateSignalHandlerStack();

// Bytes of an alternate signal stack: the larger of the C library's
// signal-stack size for this processor and 16384, in whole pages.
int GetRequiredAlternateSignalStackSize();

// Whether a failure is being handled, by the calling thread, or by any.
bool InFailureSignalHandler();
bool IsFailureSignalHandlerRunning();

#endif  // BASE_FAILURE_SIGNAL_HANDLER_H_
